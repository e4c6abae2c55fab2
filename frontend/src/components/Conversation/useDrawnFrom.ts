import { useEffect, useEffectEvent, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

// A long conversation opens on its last turns, enough for a screen; the earlier ones are drawn
// above them a turn at a time until a task's budget is spent, leaving the page free to scroll. A
// turn is drawn once it is prepared, which may take tasks of its own: one long answer rendered at
// once took several frames' time.
export const FIRST_TURNS = 12;
// With the frame's own layout of the turns coming into view, a task of 8 ms made a frame late.
const BATCH_MS = 4;

/** The nearest ancestor that scrolls, whose view must not move as turns are drawn above it. */
function scrollerOf(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return at;
  }
  return null;
}

/** Prepares turn `index` until `deadline` (`performance.now()`); true once it is ready to draw. */
export type PrepareTurn = (index: number, deadline: number) => boolean;

const readyAlready: PrepareTurn = () => true;

/**
 * The index of the first turn to draw. A new conversation (a new first block) starts on its
 * last turns; later turns only ever add at the end, and the index falls to 0 batch by batch.
 */
export function useDrawnFrom(
  first: unknown,
  turnCount: number,
  root: RefObject<HTMLElement | null>,
  prepare: PrepareTurn = readyAlready,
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
  // The turns change with every streamed delta: drawing goes on with the latest.
  const prepareTurn = useEffectEvent(prepare);

  useEffect(() => {
    if (from === 0) return;
    let timer = setTimeout(function drawSome() {
      const deadline = performance.now() + BATCH_MS;
      const ready = (index: number) =>
        performance.now() < deadline &&
        prepareTurn(index, deadline) &&
        performance.now() < deadline;
      if (!ready(from - 1)) {
        timer = setTimeout(drawSome, 0);
        return;
      }
      const element = root.current;
      const scroller = element ? scrollerOf(element) : null;
      const fromEnd = scroller ? scroller.scrollHeight - scroller.scrollTop : 0;
      // A turn's cost is only known once drawn: an estimate from earlier batches overran the budget
      // several times over on a busy machine, and a long task is a dropped frame while scrolling.
      let next = from;
      do {
        next--;
        flushSync(() => setDrawn({ first, from: next }));
      } while (next > 0 && ready(next - 1));
      // What was in view stays there: the new turns push the content above it, not below.
      if (scroller) scroller.scrollTop = scroller.scrollHeight - fromEnd;
    }, 0);
    return () => clearTimeout(timer);
  }, [first, from, root]);

  return from;
}
