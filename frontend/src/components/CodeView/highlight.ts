// The read-only view's highlighter: the common languages only, colours from the page's variables.
import hljs from 'highlight.js/lib/common';

const escapeHtml = (text: string) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** Highlighted HTML of a text; plain escaped text when the highlighter fails. */
export function highlightCode(code: string, language?: string): string {
  try {
    if (language && hljs.getLanguage(language))
      return hljs.highlight(code, { language, ignoreIllegals: true }).value;
    return hljs.highlightAuto(code).value;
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
