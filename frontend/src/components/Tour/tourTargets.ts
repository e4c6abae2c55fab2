// Where the tour's targets are on screen: found by their tour names and cut to what can be seen.
import { paintedBox } from '../../ui/paintedBox/paintedBox';
import { visiblePart, type Box } from '../../core/tourPlacement';

// Target names are the tour's own constants, never outside text.
export const findTarget = (name: string) =>
  document.querySelector<HTMLElement>(`[data-tour="${name}"]`);

const boxOf = (rect: DOMRect): Box => ({
  left: rect.left,
  top: rect.top,
  width: rect.width,
  height: rect.height,
});

/**
 * The part of the element that can be seen, cut by every clipping ancestor and the window, where it
 * is painted: a conversation column scaled by its text size reports smaller boxes in the window.
 */
export function visibleBox(element: HTMLElement): Box | null {
  const clips: Box[] = [];
  for (
    let parent = element.parentElement;
    parent && parent !== document.body;
    parent = parent.parentElement
  ) {
    const style = getComputedStyle(parent);
    const clipsX = (style.overflowX || style.overflow) !== 'visible';
    const clipsY = (style.overflowY || style.overflow) !== 'visible';
    if (!clipsX && !clipsY) continue;
    const rect = paintedBox(parent);
    clips.push({
      left: clipsX ? rect.left : -1e6,
      top: clipsY ? rect.top : -1e6,
      width: clipsX ? rect.width : 2e6,
      height: clipsY ? rect.height : 2e6,
    });
  }
  return visiblePart(boxOf(paintedBox(element)), clips, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
}

export const sameBox = (a: Box | null, b: Box | null) =>
  a === b ||
  (!!a &&
    !!b &&
    a.left === b.left &&
    a.top === b.top &&
    a.width === b.width &&
    a.height === b.height);
