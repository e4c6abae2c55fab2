// The read-only view's highlighter: the common languages only, colours from the page's variables.
// Grammars see a bounded part of a text and guess only short texts; the rest is shown plain.
import hljs from 'highlight.js/lib/common';
import { GUESSED_CHARS, HIGHLIGHTED_CHARS } from '../../core/highlightLimits';

const escapeHtml = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** Where the coloured part of a long text ends: at a line's end when one is near, never inside a
 * character written as two code units. */
function colouredEnd(code: string, limit: number): number {
  if (code.length <= limit) return code.length;
  const line = code.lastIndexOf('\n', limit);
  if (line > limit / 2) return line + 1;
  const low = code.charCodeAt(limit);
  return low >= 0xdc00 && low <= 0xdfff ? limit - 1 : limit;
}

/** Highlighted HTML of a text; plain escaped text when the highlighter fails, when no language
 * is known for a text too long to guess, and past what a grammar may colour. */
export function highlightCode(code: string, language?: string): string {
  const known = language !== undefined && hljs.getLanguage(language) !== undefined;
  if (!known && code.length > GUESSED_CHARS) return escapeHtml(code);
  const end = colouredEnd(code, HIGHLIGHTED_CHARS);
  const head = code.slice(0, end);
  try {
    const html = known
      ? hljs.highlight(head, { language, ignoreIllegals: true }).value
      : hljs.highlightAuto(head).value;
    return end === code.length ? html : html + escapeHtml(code.slice(end));
  } catch {
    return escapeHtml(code);
  }
}

/** Lines of a text, not counting one trailing line break. */
export function lineCount(code: string): number {
  const body = code.endsWith('\n') ? code.slice(0, -1) : code;
  return body.split('\n').length;
}

/** The text in pieces of whole lines; one piece for a short text. */
export function splitIntoChunks(code: string, lines: number): string[] {
  const chunks: string[] = [];
  let start = 0;
  while (start < code.length) {
    let end = start;
    for (let n = 0; n < lines && end !== -1; n += 1) {
      end = code.indexOf('\n', end);
      if (end !== -1) end += 1;
    }
    if (end === -1 || end >= code.length) {
      chunks.push(code.slice(start));
      break;
    }
    chunks.push(code.slice(start, end));
    start = end;
  }
  return chunks.length > 0 ? chunks : [''];
}

/** Whether the highlighter colours this language by its own rules, without guessing. */
export const knowsLanguage = (language: string | undefined): boolean =>
  language !== undefined && hljs.getLanguage(language) !== undefined;
