// Draws a PDF's pages with pdf.js where the web view has no PDF display of its own.
import { getDocument, GlobalWorkerOptions } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import { pageCanvasSize } from './pdfCanvas';

GlobalWorkerOptions.workerSrc = workerUrl;

const MAX_PAGES = 50;

/**
 * Renders into `container` and answers a function that stops the work. A document that cannot be
 * read, or a page that cannot be drawn, is reported through `onError` with pdf.js's message.
 */
export function renderPdf(
  url: string,
  container: HTMLElement,
  width: number,
  onError: (message: string) => void,
): () => void {
  let stopped = false;
  const task = getDocument({ url, isEvalSupported: false });
  void (async () => {
    const pdf = await task.promise;
    for (let number = 1; number <= Math.min(pdf.numPages, MAX_PAGES) && !stopped; number += 1) {
      const page = await pdf.getPage(number);
      const unscaled = page.getViewport({ scale: 1 });
      const size = pageCanvasSize(
        unscaled.width,
        unscaled.height,
        width,
        window.devicePixelRatio || 1,
      );
      const viewport = page.getViewport({ scale: size.scale });
      const canvas = document.createElement('canvas');
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.style.width = `${size.cssWidth}px`;
      canvas.className = 'pdf-pages__page';
      const context = canvas.getContext('2d');
      if (!context || stopped) break;
      container.appendChild(canvas);
      await page.render({ canvasContext: context, viewport }).promise;
    }
  })().catch((error: unknown) => {
    if (!stopped) onError(error instanceof Error ? error.message : String(error));
  });
  return () => {
    stopped = true;
    void task.destroy();
  };
}
