import { useEffect, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

// A long conversation opens on its last turns, enough for a screen; the earlier ones are drawn
// above them a turn at a time until a task's budget is spent, leaving the page free to scroll.
export const FIRST_TURNS = 12;
const BATCH_MS = 8;

/** The nearest ancestor that scrolls, whose view must not move as turns are drawn above it. */
function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return at;
  }
  return null;
}

/**
 * The index of the first turn to draw. A new conversation (a new first block) starts on its
 * last turns; later turns only ever add at the end, and the index falls to 0 batch by batch.
 */
export function useDrawnFrom(
  first: unknown,
  turnCount: number,
  root: RefObject<HTMLElement | null>,
): number {
  const [drawn, setDrawn] = useState(() => ({
    first,
    from: Math.max(0, turnCount - FIRST_TURNS),
  }));
  let from = drawn.from;
  if (drawn.first !== first) {
    from = Math.max(0, turnCount - FIRST_TURNS);
    setDrawn({ first, from });
  }
  from = Math.min(from, turnCount);

  useEffect(() => {
    if (from === 0) return;
    const timer = setTimeout(() => {
      const element = root.current;
      const scroller = element ? scrollerOf(element) : null;
      const fromEnd = scroller ? scroller.scrollHeight - scroller.scrollTop : 0;
      const start = performance.now();
      // A turn's cost is only known once drawn: an estimate from earlier batches overran the budget
      // several times over on a busy machine, and a long task is a dropped frame while scrolling.
      let next = from;
      do {
        next--;
        flushSync(() => setDrawn({ first, from: next }));
      } while (next > 0 && performance.now() - start < BATCH_MS);
      // What was in view stays there: the new turns push the content above it, not below.
      if (scroller) scroller.scrollTop = scroller.scrollHeight - fromEnd;
    }, 0);
    return () => clearTimeout(timer);
  }, [first, from, root]);

  return from;
}
