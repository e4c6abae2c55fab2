// Text rules of the Markdown renderer that do not need a page: which addresses may be followed,
// how LaTeX-style formula delimiters become dollar delimiters, and which inline code is a link.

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
  const pattern = /(^|\n)(```|~~~)[^\n]*\n[\s\S]*?(?:\n\2[^\n]*(?=\n|$)|$)|(`+)[^`]*?\3/g;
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
        : part.text
            .replace(/(?<!\\)\\\[([\s\S]*?)(?<!\\)\\\]/g, (_, body: string) => `$$${body}$$`)
            .replace(/(?<!\\)\\\(([\s\S]*?)(?<!\\)\\\)/g, (_, body: string) => `$${body}$`)
            .replace(/^([ \t]*)\$\$([^$\n]+)\$\$[ \t]*$/gm, (_, indent: string, body: string) =>
              [`${indent}$$`, `${indent}${body.trim()}`, `${indent}$$`].join('\n'),
            ),
    )
    .join('');
}

const TRAILING_POSITION = /(:\d+){1,2}$/;
const TRAILING_PUNCTUATION = /[.,;:!?]+$/;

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
  if (/^(https?|data|blob):/i.test(address)) return null;
  const bare = address.replace(/^file:\/\//i, '').replace(/[?#].*$/, '');
  try {
    return decodeURIComponent(bare);
  } catch {
    return bare;
  }
}

const MENTION_EXTENSIONS =
  'pdf|html|htm|svg|png|jpg|jpeg|gif|webp|csv|tsv|md|tex|json|py|ipynb|r|docx|xlsx|pptx|mp4|webm|mov|m4v|mol|mol2|sdf|smi|smiles|cif|mcif|mmcif|pdb|pqr|xyz|cube|bed|bedgraph|bdg|gff|gff3|gtf|vcf|stl|obj|ply|gltf|glb';
const MENTION = new RegExp(
  `[\\p{L}\\p{N}_./-]+\\.(?:${MENTION_EXTENSIONS})(?![\\p{L}\\p{N}_])`,
  'giu',
);

/** Workspace files a text mentions by a known extension, in order of first mention. */
export function pathMentions(text: string): string[] {
  const found: string[] = [];
  for (const match of text.matchAll(MENTION)) {
    const path = match[0].replace(/^[`'"(]+/, '').replace(/[`'".,)]+$/, '');
    if (!path || /^https?:\/\//i.test(path) || path.startsWith('//')) continue;
    if (!found.includes(path)) found.push(path);
  }
  return found;
}

/** Markdown reduced to plain words for previews: no code blocks, link syntax, markers or stars. */
export function plainText(markdown: string, limit = Infinity): string {
  const plain = markdown
    .replace(/```[\s\S]*?(```|$)/g, ' ')
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^\s{0,3}#{1,6}\s+/gm, '')
    .replace(/^\s*(?:[-*+]|\d+[.)]|>)\s+/gm, '')
    .replace(/[`*]/g, '')
    .replace(/\s+/g, ' ')
    .trim();
  return plain.length > limit ? `${plain.slice(0, limit)}…` : plain;
}
