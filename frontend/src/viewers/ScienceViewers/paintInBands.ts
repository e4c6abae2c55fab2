// Putting a near-cap image (25 MB of pixels) on a canvas in one call holds the page for a tenth
// of a second or more: it goes in bands of rows, with a pause between them for input.

/** Pixels put per band: about a million, a few milliseconds of work. */
export const BAND_PIXELS = 1 << 20;

export interface PixelTarget {
  putImageData(
    image: ImageData,
    dx: number,
    dy: number,
    dirtyX: number,
    dirtyY: number,
    dirtyWidth: number,
    dirtyHeight: number,
  ): void;
}

const pause = () => new Promise<void>((resume) => setTimeout(resume));

/**
 * Puts the image (RGBA rows of `width` pixels) at the canvas's origin, band by band; resolves
 * true once the last band is in, false when `stopped` turned true first.
 */
export async function paintInBands(
  target: PixelTarget,
  image: ImageData,
  stopped: () => boolean = () => false,
): Promise<boolean> {
  const { width, height } = image;
  const rows = Math.max(1, Math.floor(BAND_PIXELS / Math.max(1, width)));
  for (let top = 0; top < height; top += rows) {
    if (top > 0) await pause();
    if (stopped()) return false;
    target.putImageData(image, 0, 0, 0, top, width, Math.min(rows, height - top));
  }
  return !stopped();
}
