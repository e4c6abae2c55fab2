// The docked inspector's width while its left edge is dragged.
import { clamp } from './clamp';
export const INSPECTOR_COLLAPSE_BELOW = 280;
export const INSPECTOR_MIN = 360;
export const INSPECTOR_MAX = 960;

/** The width for a pointer at `x` in a window `windowWidth` wide, or null to collapse the panel. */
export function inspectorDragWidth(windowWidth: number, x: number): number | null {
  const proposed = windowWidth - x;
  if (proposed < INSPECTOR_COLLAPSE_BELOW) return null;
  const max = Math.min(INSPECTOR_MAX, Math.round(windowWidth * 0.7));
  return clamp(proposed, INSPECTOR_MIN, max);
}

/** Narrow: at most 768 CSS pixels, and on the desktop also at most 768 once zoomed. */
export function isNarrowWindow(innerWidth: number, zoom: number, desktop: boolean): boolean {
  return innerWidth <= 768 && (!desktop || innerWidth * zoom <= 768);
}
