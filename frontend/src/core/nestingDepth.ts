// How deeply a text nests, found by one cheap pass before any parser sees it: the Markdown
// parser, its tree walkers and the renderer all recurse once per level, so a few kilobytes of
// `>` or `- - -` exhaust the page's stack, and nested brackets make the parser's work quadratic.
// The pass over-counts where it cannot tell (code spans, indented code), never under-counts.

/**
 * Deeper than anyone writes by hand or a program emits in prose (quotes and lists rarely pass
 * ten levels), yet far below where either engine's stack gives out.
 */
export const MARKDOWN_DEPTH_LIMIT = 64;

/** Brackets and braces nest in data far deeper than in prose; a stack still ends well before. */
export const DATA_DEPTH_LIMIT = 512;

const FENCE = /^(`{3,}|~{3,})/;
const isDigit = (char: string | undefined) => char !== undefined && char >= '0' && char <= '9';
const endsMarker = (char: string | undefined) =>
  char === undefined || char === ' ' || char === '\t';

/** Leading columns of `line` from `from`, a tab counting to the next multiple of four. */
function indentOf(line: string, from = 0): { columns: number; end: number } {
  let columns = 0;
  let end = from;
  for (; end < line.length; end += 1) {
    if (line[end] === ' ') columns += 1;
    else if (line[end] === '\t') columns += 4 - (columns % 4);
    else break;
  }
  return { columns, end };
}

/** The end of a list marker at `at` ("-", "*", "+", or up to nine digits and "." or ")"), or -1. */
function listMarkerEnd(line: string, at: number): number {
  const char = line[at];
  if (char === '-' || char === '*' || char === '+') return endsMarker(line[at + 1]) ? at + 1 : -1;
  let end = at;
  while (end - at < 9 && isDigit(line[end])) end += 1;
  if (end === at || (line[end] !== '.' && line[end] !== ')')) return -1;
  return endsMarker(line[end + 1]) ? end + 1 : -1;
}

/** The quote and list markers that open a line (counted up to `limit` and one more), and what follows. */
function containersOf(line: string, limit: number): { depth: number; rest: string } {
  let depth = 0;
  let at = 0;
  while (depth <= limit) {
    at = indentOf(line, at).end;
    if (line[at] === '>') at += 1;
    else {
      const end = listMarkerEnd(line, at);
      if (end === -1) break;
      at = end;
    }
    depth += 1;
  }
  return { depth, rest: line.slice(at) };
}

const isSpace = (char: string | undefined) => char === undefined || /\s/.test(char);
const isPunctuation = (char: string | undefined) =>
  char !== undefined && /[\p{P}\p{S}]/u.test(char);

/**
 * Inline nesting of a paragraph's text so far: open brackets, and emphasis runs that can still
 * close (a run before a word opens as many levels as it is long, one after a word closes them).
 */
class InlineDepth {
  brackets = 0;
  emphasis = 0;
  deepest = 0;

  reset() {
    this.brackets = 0;
    this.emphasis = 0;
  }

  scan(text: string) {
    for (let at = 0; at < text.length; at += 1) {
      const char = text[at];
      if (char === '\\') at += 1;
      else if (char === '[') this.brackets += 1;
      else if (char === ']') this.brackets = Math.max(0, this.brackets - 1);
      else if (char === '*' || char === '_' || char === '~') {
        let end = at;
        while (text[end] === char) end += 1;
        const before = text[at - 1];
        const after = text[end];
        const opens = !isSpace(after) && (!isPunctuation(after) || isSpace(before));
        const closes = !isSpace(before) && (!isPunctuation(before) || isSpace(after));
        const run = end - at;
        if (opens && !closes) this.emphasis += run;
        else if (closes && !opens) this.emphasis = Math.max(0, this.emphasis - run);
        at = end - 1;
      }
      this.deepest = Math.max(this.deepest, this.brackets + this.emphasis);
    }
  }
}

/**
 * The deepest nesting of a Markdown text: quote and list levels of a line (each list level takes
 * at least two columns of indentation), and the inline nesting of a paragraph. Fenced code counts
 * nothing. Stops counting once past `limit`.
 */
export function markdownDepth(text: string, limit = MARKDOWN_DEPTH_LIMIT): number {
  let deepest = 0;
  let fence: string | null = null;
  const inline = new InlineDepth();
  let start = 0;
  while (start <= text.length && deepest <= limit) {
    let end = text.indexOf('\n', start);
    if (end === -1) end = text.length;
    const line = text.slice(start, end);
    start = end + 1;
    const { depth, rest } = containersOf(line, limit);
    const opened = FENCE.exec(rest.trimStart());
    if (fence !== null) {
      if (opened && opened[1]!.startsWith(fence)) fence = null;
      continue;
    }
    const nested = depth + Math.floor(indentOf(line).columns / 2);
    deepest = Math.max(deepest, nested);
    if (opened) {
      fence = opened[1]!;
      inline.reset();
      continue;
    }
    if (rest.trim() === '') inline.reset();
    else inline.scan(rest);
    deepest = Math.max(deepest, nested + inline.deepest);
    inline.deepest = 0;
  }
  return deepest;
}

/** True when a Markdown text nests deeper than `limit`: it is then shown as written. */
export function markdownTooDeep(text: string, limit = MARKDOWN_DEPTH_LIMIT): boolean {
  return markdownDepth(text, limit) > limit;
}

/**
 * The deepest nesting of brackets and braces in JSON-like data, outside its strings; stops
 * counting once past `limit`.
 */
export function bracketDepth(text: string, limit = DATA_DEPTH_LIMIT): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let at = 0; at < text.length && deepest <= limit; at += 1) {
    const char = text[at];
    if (inString) {
      if (char === '\\') at += 1;
      else if (char === '"') inString = false;
    } else if (char === '"') inString = true;
    else if (char === '[' || char === '{') deepest = Math.max(deepest, (depth += 1));
    else if (char === ']' || char === '}') depth = Math.max(0, depth - 1);
  }
  return deepest;
}

/**
 * Office parts nest a few dozen levels even with tables in tables; the document renderers recurse
 * per element, so a stack is still far off here.
 */
export const XML_DEPTH_LIMIT = 256;

/** Where the markup that opens at `at` ends: past the first `close` after it, or the text's end. */
function skipPast(text: string, at: number, close: string): number {
  const end = text.indexOf(close, at);
  return end === -1 ? text.length : end + close.length;
}

/**
 * The deepest element nesting of an XML text, counting start tags against end tags and leaving
 * out comments, CDATA, declarations and processing instructions; stops counting once past `limit`.
 */
export function xmlDepth(text: string, limit = XML_DEPTH_LIMIT): number {
  let depth = 0;
  let deepest = 0;
  let at = text.indexOf('<');
  while (at !== -1 && deepest <= limit) {
    if (text.startsWith('<!--', at)) at = skipPast(text, at + 4, '-->');
    else if (text.startsWith('<![CDATA[', at)) at = skipPast(text, at + 9, ']]>');
    else if (text.startsWith('<?', at)) at = skipPast(text, at + 2, '?>');
    else if (text[at + 1] === '!') at = skipPast(text, at + 2, '>');
    else if (text[at + 1] === '/') {
      depth = Math.max(0, depth - 1);
      at = skipPast(text, at + 2, '>');
    } else {
      // An attribute's quoted value may hold a '>'.
      let end = at + 1;
      let quote = '';
      for (; end < text.length; end += 1) {
        const char = text[end];
        if (quote !== '') {
          if (char === quote) quote = '';
        } else if (char === '"' || char === "'") quote = char;
        else if (char === '>') break;
      }
      if (text[end - 1] !== '/') deepest = Math.max(deepest, (depth += 1));
      at = end + 1;
    }
    at = text.indexOf('<', at);
  }
  return deepest;
}
