import { describe, expect, it } from 'vitest';
import { BAND_PIXELS, paintInBands, type PixelTarget } from './paintInBands';

const imageOf = (width: number, height: number) =>
  ({ width, height, data: new Uint8ClampedArray(width * height * 4) }) as unknown as ImageData;

function recorder() {
  const bands: { top: number; rows: number; width: number }[] = [];
  const target: PixelTarget = {
    putImageData: (_image, dx, dy, _x, top, width, rows) => {
      expect([dx, dy]).toEqual([0, 0]);
      bands.push({ top, rows, width });
    },
  };
  return { bands, target };
}

describe('paintInBands', () => {
  it.each([
    { width: 1, height: 1 },
    { width: 48, height: 48 },
    { width: 2500, height: 2500 },
    { width: BAND_PIXELS * 2, height: 3 },
  ])('puts every row of a $width×$height image once, in bands of at most a step', async (size) => {
    const { bands, target } = recorder();
    await expect(paintInBands(target, imageOf(size.width, size.height))).resolves.toBe(true);
    let next = 0;
    for (const band of bands) {
      expect(band.top).toBe(next);
      expect(band.width).toBe(size.width);
      expect(band.rows * size.width <= BAND_PIXELS || band.rows === 1).toBe(true);
      next += band.rows;
    }
    expect(next).toBe(size.height);
  });

  it('leaves the page between bands of a near-cap image', async () => {
    const { bands, target } = recorder();
    const painting = paintInBands(target, imageOf(2500, 2500));
    // Only the first band is in before the page's thread is given back.
    expect(bands).toHaveLength(1);
    await painting;
    expect(bands.length).toBeGreaterThan(1);
  });

  it('stops at the next band once the viewer has moved on', async () => {
    const { bands, target } = recorder();
    let stopped = false;
    const painting = paintInBands(target, imageOf(2500, 2500), () => stopped);
    stopped = true;
    await expect(painting).resolves.toBe(false);
    expect(bands).toHaveLength(1);
  });
});
