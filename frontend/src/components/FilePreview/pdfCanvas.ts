// How large a PDF page's canvas is drawn: the pane's width at the screen's pixel ratio, but never
// more pixels than a canvas can hold without hundreds of megabytes. `shown` is the page's scale on
// the screen, which its text layer follows.

/** The most pixels one page's canvas holds (4096 × 4096). */
export const MAX_PAGE_PIXELS = 4096 * 4096;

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
