// The hits of a text search that lie in the lines in the page, as ranges over the drawn text.
import { lastNotAbove } from './lineIndex';
import type { TextHit } from './textSearch';

/** The first hit that ends after `offset`. */
function firstAfter(hits: TextHit[], offset: number): number {
  let low = 0;
  let high = hits.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (hits[middle]!.to <= offset) low = middle + 1;
    else high = middle;
  }
  return low;
}

/**
 * Each piece is a `code` element whose `data-from` is the offset of its text in the whole; a hit
 * split across pieces is marked in the piece where it starts.
 */
export function drawnHits(
  pieces: Iterable<HTMLElement>,
  hits: TextHit[],
  current: number,
): { ranges: Range[]; current: number } {
  const ranges: Range[] = [];
  let shown = -1;
  for (const piece of pieces) {
    const base = Number(piece.dataset.from);
    const nodes: Text[] = [];
    const starts: number[] = [];
    let length = 0;
    const walker = piece.ownerDocument.createTreeWalker(piece, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      nodes.push(node as Text);
      starts.push(length);
      length += (node as Text).length;
    }
    const place = (offset: number): [Text, number] => {
      const index = lastNotAbove(starts, offset);
      return [nodes[index]!, offset - starts[index]!];
    };
    if (nodes.length === 0) continue;
    for (let index = firstAfter(hits, base); index < hits.length; index += 1) {
      const hit = hits[index]!;
      if (hit.from >= base + length) break;
      if (hit.from < base) continue;
      const range = piece.ownerDocument.createRange();
      range.setStart(...place(hit.from - base));
      range.setEnd(...place(Math.min(hit.to, base + length) - base));
      if (index === current) shown = ranges.length;
      ranges.push(range);
    }
  }
  return { ranges, current: shown };
}
