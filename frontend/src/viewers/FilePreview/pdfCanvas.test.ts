import { describe, expect, it } from 'vitest';
import { MAX_PAGE_PIXELS, oversizeImages, pageCanvasSize } from './pdfCanvas';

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

describe('oversizeImages', () => {
  const image = (dictionary: string) =>
    `1 0 obj\n<< ${dictionary} >>\nstream\nxx\nendstream\nendobj\n`;
  const bytes = (...objects: string[]) => new TextEncoder().encode(`%PDF-1.4\n${objects.join('')}`);

  it.each([
    ['one huge image', [image('/Type /XObject /Subtype /Image /Width 10000 /Height 10000')], 1],
    [
      'keys in another order',
      [image('/Height 8000 /BitsPerComponent 8 /Width 8000 /Subtype/Image')],
      1,
    ],
    ['an image at the cap', [image('/Subtype /Image /Width 4096 /Height 4096')], 0],
    [
      'a small image beside a huge one',
      [
        image('/Subtype /Image /Width 10 /Height 10'),
        image('/Subtype /Image /Width 5000 /Height 5000'),
      ],
      1,
    ],
    ['a page of that size, not an image', [image('/Type /Page /Width 10000 /Height 10000')], 0],
  ])('counts %s', (_, objects, count) => {
    expect(oversizeImages(bytes(...objects))).toBe(count);
  });
});
