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
