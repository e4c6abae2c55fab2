// The two text operations behind the Markdown toolbar, shared by both editors.

export interface Wrapped {
  text: string;
  /** The inner range, as offsets into `text`, that stays selected. */
  inner: [number, number];
}

export function wrapSelection(text: string, before: string, after: string = before): Wrapped {
  if (
    text.startsWith(before) &&
    text.endsWith(after) &&
    text.length >= before.length + after.length
  ) {
    const inner = text.slice(before.length, text.length - after.length);
    return { text: inner, inner: [0, inner.length] };
  }
  return {
    text: before + text + after,
    inner: [before.length, before.length + text.length],
  };
}

const PREFIX = /^(\s*)(#{1,6} |> |- \[[ xX]\] |- |\d+\. )?/;
const NUMBERED = /^\d+\. $/;

function prefixOf(line: string): { indent: string; prefix: string } {
  const match = PREFIX.exec(line);
  return { indent: match?.[1] ?? '', prefix: match?.[2] ?? '' };
}

const samePrefix = (a: string, b: string) => a === b || (NUMBERED.test(a) && NUMBERED.test(b));

export function applyLinePrefix(block: string, prefix: string): string {
  const lines = block.split('\n');
  const parsed = lines.map(prefixOf);
  const allCarry = parsed.every(({ prefix: own }) => own !== '' && samePrefix(own, prefix));
  if (allCarry || prefix === '')
    return lines
      .map((line, i) => {
        const { indent, prefix: own } = parsed[i]!;
        return indent + line.slice(indent.length + own.length);
      })
      .join('\n');
  const numbered = NUMBERED.test(prefix);
  return lines
    .map((line, i) => {
      const { indent, prefix: own } = parsed[i]!;
      const next = numbered ? `${i + 1}. ` : prefix;
      return indent + next + line.slice(indent.length + own.length);
    })
    .join('\n');
}
