// Draws a PDF's pages with pdf.js where the web view has no PDF display of its own.
import { getDocument, GlobalWorkerOptions } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';

GlobalWorkerOptions.workerSrc = workerUrl;

const MAX_PAGES = 50;

/** Renders into `container` and answers a function that stops the work. */
export function renderPdf(url: string, container: HTMLElement, width: number): () => void {
  let stopped = false;
  const task = getDocument({ url, isEvalSupported: false });
  void (async () => {
    const pdf = await task.promise;
    for (let number = 1; number <= Math.min(pdf.numPages, MAX_PAGES) && !stopped; number += 1) {
      const page = await pdf.getPage(number);
      const unscaled = page.getViewport({ scale: 1 });
      const scale = Math.max(0.5, width / unscaled.width);
      const viewport = page.getViewport({ scale: scale * (window.devicePixelRatio || 1) });
      const canvas = document.createElement('canvas');
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.style.width = `${Math.floor(viewport.width / (window.devicePixelRatio || 1))}px`;
      canvas.className = 'pdf-pages__page';
      const context = canvas.getContext('2d');
      if (!context || stopped) break;
      container.appendChild(canvas);
      await page.render({ canvasContext: context, viewport }).promise;
    }
  })().catch(() => undefined);
  return () => {
    stopped = true;
    void task.destroy();
  };
}
