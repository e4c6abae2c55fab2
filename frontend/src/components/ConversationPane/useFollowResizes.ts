import { useEffect, type RefObject } from 'react';

/**
 * Keeps a view that follows its end at the end while its content changes size on its own: turns
 * laid out only once near the view, formulas, images and file chips arriving late. An empty
 * conversation has no end to follow: its greeting is read from the top.
 */
export function useFollowResizes(
  scroller: HTMLElement | null,
  following: RefObject<boolean>,
  empty: boolean,
): void {
  useEffect(() => {
    const content = scroller?.firstElementChild;
    if (!scroller || !content || empty || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      if (following.current) scroller.scrollTop = scroller.scrollHeight;
    });
    observer.observe(content);
    return () => observer.disconnect();
  }, [scroller, following, empty]);
}
