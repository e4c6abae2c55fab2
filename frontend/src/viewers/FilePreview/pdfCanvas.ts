// How large a PDF page's canvas is drawn: the pane's width at the screen's pixel ratio, but never
// more pixels than a canvas can hold without hundreds of megabytes. `shown` is the page's scale on
// the screen, which its text layer follows.

/** The most pixels one page's canvas holds (2048 × 4096, 32 MiB): a page at 300 % barely passes it. */
export const MAX_PAGE_PIXELS = 2048 * 4096;

export function pageCanvasSize(
  pageWidth: number,
  pageHeight: number,
  paneWidth: number,
  pixelRatio: number,
  maxPixels = MAX_PAGE_PIXELS,
): { scale: number; cssWidth: number; shown: number } {
  const shown = Math.max(0.5, paneWidth / pageWidth);
  const wanted = shown * pixelRatio;
  const pixels = pageWidth * wanted * pageHeight * wanted;
  const scale = pixels > maxPixels ? wanted * Math.sqrt(maxPixels / pixels) : wanted;
  return { scale, cssWidth: Math.floor(pageWidth * shown), shown };
}

/** The most pixels an image in a PDF may have to be decoded and drawn (about 16 megapixels). */
export const MAX_IMAGE_PIXELS = 4096 * 4096;

const IMAGE = /\/Subtype\s*\/Image\b/g;
const WIDTH = /\/(?:Width|W)\s+(\d{1,9})\b/;
const HEIGHT = /\/(?:Height|H)\s+(\d{1,9})\b/;
/** How far from its subtype an image's own keys are looked for. */
const DICTIONARY_REACH = 1024;

/**
 * How many image objects of a PDF have more than `maxPixels` pixels, found by one pass over its
 * bytes: an image is a stream, and a stream's dictionary is never compressed into another.
 */
export function oversizeImages(bytes: Uint8Array, maxPixels = MAX_IMAGE_PIXELS): number {
  const text = new TextDecoder('latin1').decode(bytes);
  let count = 0;
  for (const found of text.matchAll(IMAGE)) {
    const start = text.lastIndexOf('<<', found.index);
    const end = text.indexOf('stream', found.index);
    const around = text.slice(
      Math.max(start, found.index - DICTIONARY_REACH),
      Math.min(end === -1 ? text.length : end, found.index + DICTIONARY_REACH),
    );
    const width = Number(WIDTH.exec(around)?.[1] ?? 0);
    const height = Number(HEIGHT.exec(around)?.[1] ?? 0);
    if (width * height > maxPixels) count += 1;
  }
  return count;
}
