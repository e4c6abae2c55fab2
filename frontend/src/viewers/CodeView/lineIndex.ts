// Where each line of a text starts, so a view can take any run of lines without splitting it all.

/** The offsets of the line starts; a trailing line break starts no line of its own. */
export function lineStarts(code: string): Uint32Array {
  const body = code.endsWith('\n') ? code.length - 1 : code.length;
  let count = 1;
  for (let at = code.indexOf('\n'); at !== -1 && at < body; at = code.indexOf('\n', at + 1))
    count += 1;
  const starts = new Uint32Array(count);
  let line = 1;
  for (let at = code.indexOf('\n'); at !== -1 && at < body; at = code.indexOf('\n', at + 1))
    starts[line++] = at + 1;
  return starts;
}

/** The text of lines `first` up to (not including) `end`, with their line breaks. */
export function linesOf(code: string, starts: Uint32Array, first: number, end: number): string {
  const from = starts[first] ?? code.length;
  const to = end < starts.length ? starts[end]! : code.length;
  return code.slice(from, to);
}

/** The blocks of `size` lines that meet the pixels `top` to `bottom` of lines `lineHeight` high. */
export function blocksInView(
  top: number,
  bottom: number,
  lineHeight: number,
  size: number,
  blocks: number,
): { first: number; last: number } {
  const block = lineHeight * size;
  const first = Math.min(blocks - 1, Math.max(0, Math.floor(top / block)));
  const last = Math.min(blocks - 1, Math.max(first, Math.floor(bottom / block)));
  return { first, last };
}

/** The index of the last of the ascending `values` not above `value`; 0 when none is. */
export function lastNotAbove(values: ArrayLike<number>, value: number): number {
  let low = 0;
  let high = values.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (values[middle]! <= value) low = middle;
    else high = middle - 1;
  }
  return low;
}

/** The line that holds the character at `offset`. */
export const lineAt = (starts: Uint32Array, offset: number) => lastNotAbove(starts, offset);
