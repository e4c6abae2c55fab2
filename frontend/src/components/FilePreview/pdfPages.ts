// Draws a PDF's pages with pdf.js in our own page, whatever PDF display the web view has: the
// engine's viewer draws nothing inside the preview's sandbox. Nothing in the file runs: pdf.js
// evaluates no script and builds no function from the file, and no annotation layer (links,
// forms, the file's own scripts) is made. Each page has a text layer, so its text can be selected.
import { getDocument, GlobalWorkerOptions, TextLayer, type PDFDocumentProxy } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import { fetchBytes } from './loadFile';
import { pageCanvasSize } from './pdfCanvas';

GlobalWorkerOptions.workerSrc = workerUrl;

const MAX_PAGES = 50;

export interface PdfPages {
  /** Draws every page at `width` CSS pixels, replacing a drawing still under way. */
  draw(width: number): void;
  stop(): void;
}

/**
 * Reads the file at `url` (bounded as every preview) and draws into `container` on each `draw`.
 * A document that cannot be read, or a page that cannot be drawn, is reported through `onError`
 * with pdf.js's message.
 */
export function openPdf(
  url: string,
  container: HTMLElement,
  onError: (message: string) => void,
): PdfPages {
  let stopped = false;
  let drawing = 0;
  let loading: ReturnType<typeof getDocument> | undefined;
  const opened: Promise<PDFDocumentProxy> = fetchBytes(url).then((data) => {
    if (stopped) throw new Error('stopped');
    loading = getDocument({ data, isEvalSupported: false, enableXfa: false });
    return loading.promise;
  });
  const fail = (error: unknown) => {
    if (!stopped) onError(error instanceof Error ? error.message : String(error));
  };
  opened.catch(fail);

  async function drawPages(pdf: PDFDocumentProxy, width: number, current: number) {
    const live = () => !stopped && current === drawing;
    container.replaceChildren();
    for (let number = 1; number <= Math.min(pdf.numPages, MAX_PAGES) && live(); number += 1) {
      const page = await pdf.getPage(number);
      const unscaled = page.getViewport({ scale: 1 });
      const size = pageCanvasSize(
        unscaled.width,
        unscaled.height,
        width,
        window.devicePixelRatio || 1,
      );
      const viewport = page.getViewport({ scale: size.scale });
      const sheet = document.createElement('div');
      sheet.className = 'pdf-pages__page';
      sheet.style.width = `${size.cssWidth}px`;
      sheet.style.height = `${Math.floor(unscaled.height * size.shown)}px`;
      sheet.style.setProperty('--scale-factor', String(size.shown));
      const canvas = document.createElement('canvas');
      canvas.width = Math.floor(viewport.width);
      canvas.height = Math.floor(viewport.height);
      canvas.className = 'pdf-pages__canvas';
      const text = document.createElement('div');
      text.className = 'textLayer';
      sheet.append(canvas, text);
      const context = canvas.getContext('2d');
      if (!context || !live()) break;
      container.appendChild(sheet);
      await page.render({ canvasContext: context, viewport }).promise;
      if (!live()) break;
      await new TextLayer({
        textContentSource: page.streamTextContent(),
        container: text,
        viewport: page.getViewport({ scale: size.shown }),
      }).render();
    }
  }

  return {
    draw(width) {
      drawing += 1;
      const current = drawing;
      void opened.then((pdf) => drawPages(pdf, width, current)).catch(fail);
    },
    stop() {
      stopped = true;
      void loading?.destroy();
    },
  };
}
