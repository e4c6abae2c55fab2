import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The engine stood in for: `reportedLeft` is where it reports the probe's 20-px-painted child, and
// every other box is `data-box` ("x y width height") as that engine reports it.
function standInEngine(reportedLeft: number) {
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    if ((this as HTMLElement).style.marginLeft === '10px')
      return new DOMRect(reportedLeft, 0, 10, 10);
    const [x, y, width, height] = (this.getAttribute('data-box') ?? '0 0 0 0')
      .split(' ')
      .map(Number);
    return new DOMRect(x, y, width, height);
  });
  vi.spyOn(window, 'getComputedStyle').mockImplementation(
    (element) => ({ zoom: element.getAttribute('data-zoom') ?? '1' }) as CSSStyleDeclaration,
  );
}

/** A button two zoomed elements deep: 2 × 1.5 = 3. */
function zoomedButton(): HTMLElement {
  document.body.innerHTML =
    '<div data-zoom="2"><div data-zoom="1.5"><button data-box="10 20 30 40">x</button></div></div>';
  return document.querySelector('button')!;
}

beforeEach(() => vi.resetModules());
afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('painted boxes', () => {
  it.each([
    ['divides boxes by the zoom', 10, [30, 60, 90, 120]],
    ['reports boxes as painted', 20, [10, 20, 30, 40]],
  ])('an engine that %s', async (_, reportedLeft, painted) => {
    standInEngine(reportedLeft);
    const { paintedBox } = await import('./paintedBox');
    const box = paintedBox(zoomedButton());
    expect([box.x, box.y, box.width, box.height]).toEqual(painted);
  });

  it.each([
    ['divides boxes by the zoom', 10, [30, 60, 90, 120]],
    ['reports boxes as painted', 20, [10, 20, 30, 40]],
  ])(
    'a popup anchor reports its painted box to whoever measures it, in an engine that %s',
    async (_, reportedLeft, painted) => {
      standInEngine(reportedLeft);
      const { anchorAsPainted } = await import('./paintedBox');
      const button = zoomedButton();
      anchorAsPainted(button);
      anchorAsPainted(button);
      const box = button.getBoundingClientRect();
      expect([box.x, box.y, box.width, box.height]).toEqual(painted);
    },
  );

  it("scales a range's lines by the zoom around its text", async () => {
    standInEngine(10);
    const { paintedRangeBox, paintedRangeLines } = await import('./paintedBox');
    const button = zoomedButton();
    const range = document.createRange();
    range.selectNodeContents(button);
    // This document model lays nothing out: the range's boxes are the engine's reports.
    Object.assign(range, {
      getBoundingClientRect: () => new DOMRect(1, 2, 3, 4),
      getClientRects: () => [new DOMRect(1, 2, 3, 2)],
    });
    const box = paintedRangeBox(range);
    const lines = paintedRangeLines(range);
    expect([box.x, box.y, box.width, box.height]).toEqual([3, 6, 9, 12]);
    expect(lines.map((line) => [line.y, line.height])).toEqual([[6, 6]]);
  });
});
