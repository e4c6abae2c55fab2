// Where the guided tour's card goes: beside or above its target, always inside the window.
import { clamp } from './clamp';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

export type TourSide = 'top' | 'right';

export interface CardPlacement {
  left: number;
  top: number;
  /** Where the arrow sits: on which edge of the card and how far along it. */
  arrow: { edge: 'left' | 'top' | 'bottom'; offset: number } | null;
}

const HOLE_PADDING = 6;
const HOLE_INSET = 2;
const GAP = 14;
const MARGIN = 12;
const RIGHT_ARROW_TOP = 28;
const RIGHT_TOP_OFFSET = 48;
const ARROW_INSET = 18;

function intersect(a: Box, b: Box): Box | null {
  const left = Math.max(a.left, b.left);
  const top = Math.max(a.top, b.top);
  const right = Math.min(a.left + a.width, b.left + b.width);
  const bottom = Math.min(a.top + a.height, b.top + b.height);
  if (right <= left || bottom <= top) return null;
  return { left, top, width: right - left, height: bottom - top };
}

/**
 * The part of the target that can be seen through its clipping ancestors and the window, or null
 * when less than half of it can.
 */
export function visiblePart(target: Box, clips: Box[], window: Size): Box | null {
  if (target.width <= 0 || target.height <= 0) return null;
  let box: Box | null = target;
  for (const clip of [...clips, { left: 0, top: 0, ...window }]) {
    box = intersect(box, clip);
    if (!box) return null;
  }
  return box.width * box.height >= (target.width * target.height) / 2 ? box : null;
}

/** The highlighted hole around a target: grown a little, and kept just inside the window. */
export function holeAround(target: Box, window: Size): Box {
  const left = Math.max(HOLE_INSET, target.left - HOLE_PADDING);
  const top = Math.max(HOLE_INSET, target.top - HOLE_PADDING);
  const right = Math.min(window.width - HOLE_INSET, target.left + target.width + HOLE_PADDING);
  const bottom = Math.min(window.height - HOLE_INSET, target.top + target.height + HOLE_PADDING);
  return { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) };
}

export function centred(card: Size, window: Size): CardPlacement {
  return {
    left: (window.width - card.width) / 2,
    top: Math.max(MARGIN, (window.height - card.height) / 2),
    arrow: null,
  };
}

export function placeCard(
  hole: Box | null,
  side: TourSide,
  card: Size,
  window: Size,
): CardPlacement {
  if (!hole) return centred(card, window);
  if (side === 'right') {
    const left = hole.left + hole.width + GAP;
    if (left + card.width > window.width - MARGIN) return centred(card, window);
    const top = clamp(hole.top + RIGHT_TOP_OFFSET, MARGIN, window.height - card.height - MARGIN);
    return { left, top, arrow: { edge: 'left', offset: RIGHT_ARROW_TOP } };
  }
  const centre = hole.left + hole.width / 2;
  const left = clamp(centre - card.width / 2, MARGIN, window.width - card.width - MARGIN);
  const offset = clamp(centre - left, ARROW_INSET, card.width - ARROW_INSET);
  const above = hole.top - GAP - card.height;
  if (above >= MARGIN) return { left, top: above, arrow: { edge: 'bottom', offset } };
  return { left, top: hole.top + hole.height + GAP, arrow: { edge: 'top', offset } };
}
