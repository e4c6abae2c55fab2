// Scrolling to a place in a long conversation. Turns are laid out only once they come near the
// view, and each then takes its real height in place of its estimate and moves every turn below
// it, so a scroll aimed once lands screens away from its target.
import { useEffect, useMemo, useRef } from 'react';
import { paintedBox } from '../../ui/paintedBox/paintedBox';
import { clamp } from '../../core/clamp';

// About ten seconds of frames: whatever keeps moving the target, the scroll ends.
const FRAME_LIMIT = 600;
// Frames the target must stay put at its place before the scroll ends.
const SETTLED_FRAMES = 2;
// Frames a scroll may stand short of its aim before it is aimed again at once.
const STALLED_FRAMES = 3;
// What the user does to move the view: the scroll gives way to it.
const USER_SCROLLS = ['wheel', 'touchstart', 'pointerdown'] as const;

/** Where the target stands: its top so many pixels below the view's top, or its middle at the view's. */
export type Standing = number | 'center';
/** An element and where it stands, or the end of the scroller's content at the view's bottom. */
export type Place = { target: HTMLElement; standing: Standing } | 'end';

/**
 * Scrolls `scroller` until `place` is in view as it says, aiming again each frame the place has
 * moved, until it stays there; smoothly, unless the system asks for reduced motion. The user's own
 * scrolling or keys end it, and so does the function returned.
 */
export function scrollToStay(scroller: HTMLElement, place: Place): () => void {
  const smooth = !window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  let frame = 0;
  let frames = 0;
  let settled = 0;
  let stalled = 0;
  let aimed = Number.NaN;
  let previous = Number.NaN;

  const destination = () => {
    const end = scroller.scrollHeight - scroller.clientHeight;
    if (place === 'end') return end;
    const { target, standing } = place;
    const box = paintedBox(target);
    const offset = standing === 'center' ? (scroller.clientHeight - box.height) / 2 : standing;
    const top = box.top - scroller.getBoundingClientRect().top + scroller.scrollTop - offset;
    return clamp(top, 0, end);
  };
  const aim = (top: number, behavior: ScrollBehavior) => {
    aimed = top;
    scroller.scrollTo({ top, behavior });
  };
  const step = () => {
    frame = 0;
    // A target drawn anew, or another conversation's, has no place left to stand in.
    if (place !== 'end' && !place.target.isConnected) return stop();
    const wanted = destination();
    const at = scroller.scrollTop;
    if (Math.abs(at - wanted) <= 1) {
      if (++settled >= SETTLED_FRAMES) return stop();
    } else {
      settled = 0;
      stalled = Math.abs(at - previous) < 1 ? stalled + 1 : 0;
      // A smooth scroll can be cut short, as by a view that follows its end as it grows.
      if (stalled >= STALLED_FRAMES) aim(wanted, 'auto');
      else if (Math.abs(wanted - aimed) > 1) aim(wanted, smooth ? 'smooth' : 'auto');
    }
    previous = at;
    if (++frames < FRAME_LIMIT) frame = requestAnimationFrame(step);
    else stop();
  };
  const stop = () => {
    cancelAnimationFrame(frame);
    for (const kind of USER_SCROLLS) scroller.removeEventListener(kind, stop);
    window.removeEventListener('keydown', stop, true);
  };

  for (const kind of USER_SCROLLS) scroller.addEventListener(kind, stop, { passive: true });
  window.addEventListener('keydown', stop, true);
  aim(destination(), smooth ? 'smooth' : 'auto');
  frame = requestAnimationFrame(step);
  return stop;
}

/**
 * Scrolls `scroller` as `scrollToStay` does, one place at a time: each scroll ends the one before,
 * and so does another scroller or leaving the page.
 */
export function useScrollToStay(scroller: HTMLElement | null) {
  const going = useRef<(() => void) | null>(null);
  useEffect(() => () => going.current?.(), [scroller]);
  return useMemo(
    () => ({
      go: (place: Place) => {
        going.current?.();
        going.current = scroller ? scrollToStay(scroller, place) : null;
      },
      stop: () => going.current?.(),
    }),
    [scroller],
  );
}
