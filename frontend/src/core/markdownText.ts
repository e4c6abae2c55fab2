// Text rules of the Markdown renderer that do not need a page: which addresses may be followed,
// how LaTeX-style formula delimiters become dollar delimiters, and which inline code is a link.

import { webImageHost } from './webImage';

const SAFE_SCHEMES = new Set(['http', 'https', 'irc', 'ircs', 'mailto', 'xmpp']);

/**
 * An address with a scheme outside the web and mail ones becomes empty; one without a scheme
 * (a relative path, an anchor) is kept. "a:b/c" has the scheme "a"; "a/b:c" has none.
 */
export function safeAddress(address: string): string {
  const colon = address.indexOf(':');
  if (colon < 0) return address;
  const before = address.slice(0, colon);
  if (/[/?#]/.test(before)) return address;
  return SAFE_SCHEMES.has(before.toLowerCase()) ? address : '';
}

/** Splits text into fenced code, inline code and the prose between them. */
function proseAndCode(text: string): { code: boolean; text: string }[] {
  const parts: { code: boolean; text: string }[] = [];
  // A run of backticks opens inline code only where it starts, and is taken whole: trying each of
  // its shorter lengths at each of its positions would cost the square of a long run.
  const pattern =
    /(^|\n)(```|~~~)[^\n]*\n[\s\S]*?(?:\n\2[^\n]*(?=\n|$)|$)|(?<!`)(?=(`+))\3[^`]*?\3/g;
  let last = 0;
  for (const match of text.matchAll(pattern)) {
    const start = match.index + (match[1]?.length ?? 0);
    if (start > last) parts.push({ code: false, text: text.slice(last, start) });
    parts.push({ code: true, text: text.slice(start, match.index + match[0].length) });
    last = match.index + match[0].length;
  }
  if (last < text.length) parts.push({ code: false, text: text.slice(last) });
  return parts;
}

/** Where `needle` next stands at or after `from` without a backslash before it; -1 when nowhere. */
function unescapedIndex(text: string, needle: string, from: number): number {
  for (let at = text.indexOf(needle, from); at >= 0; at = text.indexOf(needle, at + 1)) {
    if (text[at - 1] !== '\\') return at;
  }
  return -1;
}

/**
 * Each `open`…`close` pair, the nearest close to each open, rewritten by `wrap`. A scan rather than
 * a lazy pattern: the pattern would look for a close from every open in turn, the square of a long
 * run of opens.
 */
function replaceDelimited(
  text: string,
  open: string,
  close: string,
  wrap: (body: string) => string,
) {
  let result = '';
  let from = 0;
  for (;;) {
    const start = unescapedIndex(text, open, from);
    if (start < 0) break;
    const end = unescapedIndex(text, close, start + open.length);
    // No close after this open is none after any later one either.
    if (end < 0) break;
    result += text.slice(from, start) + wrap(text.slice(start + open.length, end));
    from = end + close.length;
  }
  return result + text.slice(from);
}

/**
 * "\[...\]" becomes "$$...$$" and "\(...\)" becomes "$...$", outside code only. A line that holds
 * nothing but a "$$...$$" formula is put on lines of its own, which is how the Markdown parser
 * knows a display formula.
 */
export function latexDelimitersToDollars(text: string): string {
  if (!text.includes('\\[') && !text.includes('\\(') && !text.includes('$$')) return text;
  return proseAndCode(text)
    .map((part) =>
      part.code
        ? part.text
        : replaceDelimited(
            replaceDelimited(part.text, '\\[', '\\]', (body) => `$$${body}$$`),
            '\\(',
            '\\)',
            (body) => `$${body}$`,
          ).replace(/^([ \t]*)\$\$([^$\n]+)\$\$[ \t]*$/gm, (_, indent: string, body: string) =>
            [`${indent}$$`, `${indent}${body.trim()}`, `${indent}$$`].join('\n'),
          ),
    )
    .join('');
}

const TRAILING_POSITION = /(:\d+){1,2}$/;
// Tried only where a run of punctuation starts, so a long run is passed over once.
const TRAILING_PUNCTUATION = /(?<![.,;:!?])[.,;:!?]+$/;

/** A file path as written, without a ":line" or ":line:column" suffix and trailing punctuation. */
export function cleanPathText(text: string): string {
  return text.replace(TRAILING_POSITION, '').replace(TRAILING_PUNCTUATION, '');
}

/** Whether cleaned text looks like a path: has "/" or is a name with a short extension. */
export function looksLikePath(cleaned: string): boolean {
  if (cleaned.length < 2) return false;
  if (/^\d+(\.\d+)*$/.test(cleaned)) return false;
  if (cleaned.includes('/')) return true;
  return /^[^/\s]+\.[A-Za-z]\w{0,7}$/.test(cleaned);
}

/** Inline code that the link menu should take: a web address or something path-like. */
export function inlineCodeTarget(code: string): string | null {
  const trimmed = code.trim();
  if (/^https?:\/\/\S+$/i.test(trimmed)) return trimmed;
  if (/\s/.test(trimmed)) return null;
  return looksLikePath(cleanPathText(trimmed)) ? trimmed : null;
}

const DOCUMENT_IMAGE = /\.(csv|tsv|txt|md|markdown|json|pdf|xlsx|docx|pptx)$/i;

/** Images of documents are links to the document instead. */
export const isDocumentAddress = (address: string) =>
  DOCUMENT_IMAGE.test(address.split(/[?#]/)[0]!);

/** Where an image's file lives in the workspace, or null for web, data and blob addresses. */
export function localImagePath(address: string): string | null {
  if (webImageHost(address) !== null || /^(data|blob):/i.test(address.trim())) return null;
  const path = address.replace(/^file:\/\//i, '');
  const end = path.search(/[?#]/);
  const bare = end < 0 ? path : path.slice(0, end);
  try {
    return decodeURIComponent(bare);
  } catch {
    return bare;
  }
}

const MENTION_EXTENSIONS = new Set(
  (
    'pdf|html|htm|svg|png|jpg|jpeg|gif|webp|csv|tsv|md|tex|json|py|ipynb|r|docx|xlsx|pptx|mp4|' +
    'webm|mov|m4v|mol|mol2|sdf|smi|smiles|cif|mcif|mmcif|pdb|pqr|xyz|cube|bed|bedgraph|bdg|gff|' +
    'gff3|gtf|vcf|stl|obj|ply|gltf|glb'
  ).split('|'),
);
// A run of the characters a path is written with. Each run is matched once and whole, so a long
// word costs its length, not its length squared.
const PATH_RUN = /[\p{L}\p{N}_./-]+/gu;
const WORD_CHARACTER = /[\p{L}\p{N}_]/u;

/**
 * The run up to the end of its last known extension that no word character follows, or null: a
 * path is the longest such start of the run.
 */
function mentionIn(run: string): string | null {
  for (let dot = run.lastIndexOf('.'); dot >= 1; dot = run.lastIndexOf('.', dot - 1)) {
    let end = dot + 1;
    while (end < run.length && WORD_CHARACTER.test(run[end]!)) end += 1;
    // The word after the dot, or a known extension at its start that a separator ends.
    const word = run.slice(dot + 1, end).toLowerCase();
    if (MENTION_EXTENSIONS.has(word)) return run.slice(0, end);
  }
  return null;
}

/** Workspace files a text mentions by a known extension, in order of first mention. */
export function pathMentions(text: string): string[] {
  const found = new Set<string>();
  for (const match of text.matchAll(PATH_RUN)) {
    const path = mentionIn(match[0]);
    if (path === null || path.startsWith('//')) continue;
    found.add(path);
  }
  return [...found];
}

/** Markdown reduced to plain words for previews: no code blocks, link syntax, markers or stars. */
export function plainText(markdown: string, limit = Infinity): string {
  const plain = markdown
    .replace(/```[\s\S]*?(```|$)/g, ' ')
    // Brackets and parentheses end the runs a link's text and address are taken from, so that a
    // long run of openers is passed over once.
    .replace(/!?\[([^[\]]*)\]\([^()]*\)/g, '$1')
    .replace(/^\s{0,3}#{1,6}\s+/gm, '')
    // The space before a marker stays on its line: space that ran on over empty lines would be
    // tried again from each of them.
    .replace(/^[^\S\n]*(?:[-*+]|\d+[.)]|>)\s+/gm, '')
    .replace(/[`*]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  return plain.length > limit ? `${plain.slice(0, limit)}…` : plain;
}
