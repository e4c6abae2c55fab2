import { describe, expect, it } from 'vitest';
import { holeAround, placeCard, visiblePart } from './tourPlacement';

const window = { width: 1000, height: 700 };
const card = { width: 340, height: 180 };

describe('the tour card', () => {
  it('sits right of a target at the left edge, with its arrow on its left', () => {
    const hole = holeAround({ left: 0, top: 40, width: 232, height: 600 }, window);
    expect(hole).toEqual({ left: 2, top: 34, width: 236, height: 612 });
    expect(placeCard(hole, 'right', card, window)).toEqual({
      left: 252,
      top: 82,
      arrow: { edge: 'left', offset: 28 },
    });
  });

  it('is centred when it would not fit right of a target near the right edge', () => {
    const hole = holeAround({ left: 700, top: 100, width: 100, height: 40 }, window);
    expect(placeCard(hole, 'right', card, window)).toEqual({ left: 330, top: 260, arrow: null });
  });

  it('keeps a right-hand card inside the window at the bottom', () => {
    const hole = holeAround({ left: 0, top: 650, width: 200, height: 40 }, window);
    expect(placeCard(hole, 'right', card, window).top).toBe(700 - 180 - 12);
  });

  it.each([
    [
      'above a target with room',
      { left: 400, top: 500, width: 200, height: 60 },
      330,
      500 - 6 - 14 - 180,
      'bottom',
      170,
    ],
    [
      'below a target at the top',
      { left: 400, top: 20, width: 200, height: 60 },
      330,
      14 + 72 + 14,
      'top',
      170,
    ],
    [
      'pushed in from the left edge, arrow at the target',
      { left: 0, top: 500, width: 40, height: 30 },
      12,
      500 - 6 - 14 - 180,
      'bottom',
      18,
    ],
    [
      'pushed in from the right edge',
      { left: 960, top: 500, width: 40, height: 30 },
      648,
      500 - 6 - 14 - 180,
      'bottom',
      322,
    ],
  ] as const)('%s', (_name, target, left, top, edge, offset) => {
    const hole = holeAround(target, window);
    expect(placeCard(hole, 'top', card, window)).toEqual({ left, top, arrow: { edge, offset } });
  });

  it('is centred without a target, never above 12 pixels', () => {
    expect(placeCard(null, 'top', { width: 440, height: 800 }, window)).toEqual({
      left: 280,
      top: 12,
      arrow: null,
    });
  });
});

describe('visibility of a target', () => {
  const target = { left: 100, top: 100, width: 100, height: 100 };
  it.each([
    ['fully shown', [], target],
    [
      'cut by a scrolling parent to half',
      [{ left: 0, top: 0, width: 1000, height: 150 }],
      { left: 100, top: 100, width: 100, height: 50 },
    ],
    ['less than half shown', [{ left: 0, top: 0, width: 1000, height: 149 }], null],
    ['scrolled away', [{ left: 0, top: 300, width: 1000, height: 300 }], null],
  ])('%s', (_name, clips, expected) => {
    expect(visiblePart(target, clips, window)).toEqual(expected);
  });

  it('a box without size is not visible', () => {
    expect(visiblePart({ left: 1, top: 1, width: 0, height: 10 }, [], window)).toBeNull();
  });
});
