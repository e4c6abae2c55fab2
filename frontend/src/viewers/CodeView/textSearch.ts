// Finding a query in a whole text rather than in the lines in the page: the text is searched in
// slices of whole lines between frames, so a long file keeps the page answering while it is read.
import { useEffect, useRef, useState } from 'react';
import type { FindQuery, SearchEngine } from '../../components/FindBar/FindBar';
import { findPattern } from '../../components/FindBar/findHits';

/** About this many characters are searched in one go, ended at a line break. */
export const SLICE_CHARS = 256 * 1024;
/** Searching stops at this many hits; a count past it says little more. */
export const TEXT_HIT_LIMIT = 100_000;
/** The time one turn of searching may take before the page draws again. */
const TURN_MS = 8;

export interface TextHit {
  from: number;
  to: number;
}

/** Adds the hits from `from` to the end of the line past one slice; returns where the next begins. */
export function searchSlice(
  code: string,
  pattern: RegExp,
  from: number,
  hits: TextHit[],
  limit = TEXT_HIT_LIMIT,
): number {
  const lineEnd = code.indexOf('\n', Math.min(code.length, from + SLICE_CHARS));
  const end = lineEnd === -1 ? code.length : lineEnd + 1;
  const slice = code.slice(from, end);
  pattern.lastIndex = 0;
  for (let match = pattern.exec(slice); match; match = pattern.exec(slice)) {
    if (match[0] === '') {
      pattern.lastIndex++;
      continue;
    }
    hits.push({ from: from + match.index, to: from + match.index + match[0].length });
    if (hits.length >= limit) return code.length;
  }
  return end;
}

export interface TextSearch extends SearchEngine {
  hits: TextHit[];
}

const EMPTY: FindQuery = { text: '', matchCase: false, regex: false };

/** The engine of a find bar over `code`; `reveal` brings a hit into view. */
export function useTextSearch(
  code: string,
  reveal: (hit: TextHit) => void,
  onClose: () => void,
): TextSearch {
  const [query, setQuery] = useState<FindQuery>(EMPTY);
  // The hits belong to the text and the query they were found for; others are not yet searched.
  const [found, setFound] = useState({ code, query, hits: [] as TextHit[] });
  const hits = found.code === code && found.query === query ? found.hits : [];
  const [current, setCurrent] = useState(0);
  const shown = useRef(reveal);
  useEffect(() => {
    shown.current = reveal;
  });

  useEffect(() => {
    const pattern = findPattern(query.text, query);
    if (!pattern) return;
    const list: TextHit[] = [];
    let at = 0;
    let timer = 0;
    const turn = () => {
      const until = performance.now() + TURN_MS;
      const before = list.length;
      while (at < code.length && performance.now() < until)
        at = searchSlice(code, pattern, at, list);
      if (list.length !== before) {
        setFound({ code, query, hits: list.slice() });
        if (before === 0) shown.current(list[0]!);
      }
      if (at < code.length) timer = window.setTimeout(turn, 0);
    };
    timer = window.setTimeout(turn, 0);
    return () => window.clearTimeout(timer);
  }, [code, query]);

  const at = hits.length === 0 ? -1 : Math.min(current, hits.length - 1);
  const go = (step: number) => {
    if (hits.length === 0) return;
    const next = (at + step + hits.length) % hits.length;
    setCurrent(next);
    reveal(hits[next]!);
  };

  const ask = (next: FindQuery) => {
    if (next.text !== query.text) setCurrent(0);
    setQuery(next);
  };
  return {
    query: ask,
    previous: () => go(-1),
    next: () => go(1),
    count: hits.length,
    current: at,
    close: () => {
      setQuery(EMPTY);
      onClose();
    },
    hits,
  };
}
