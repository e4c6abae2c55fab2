import { describe, expect, it } from 'vitest';
import { MAX_PAGE_PIXELS, pageCanvasSize } from './pdfCanvas';

describe('pageCanvasSize', () => {
  it.each([
    // An A4 page in a 900 px pane on a plain screen and on a doubled one.
    [595, 842, 900, 1],
    [595, 842, 900, 2],
    // A poster 200 inches wide, and a page a thousand times taller than wide.
    [14400, 14400, 900, 2],
    [600, 600000, 900, 1],
  ])(
    'keeps a %s × %s page in a %s px pane at ratio %s within the pixel cap',
    (w, h, pane, ratio) => {
      const { scale, cssWidth } = pageCanvasSize(w, h, pane, ratio);
      expect(Math.floor(w * scale) * Math.floor(h * scale)).toBeLessThanOrEqual(MAX_PAGE_PIXELS);
      expect(cssWidth).toBe(Math.floor(w * Math.max(0.5, pane / w)));
    },
  );

  it('draws an ordinary page at the pane width times the pixel ratio', () => {
    expect(pageCanvasSize(600, 800, 900, 2).scale).toBe(3);
  });
});
