// Draws a PDF's pages with pdf.js in our own page, whatever PDF display the web view has: the
// engine's viewer draws nothing inside the preview's sandbox. Nothing in the file runs: pdf.js
// evaluates no script and builds no function from the file, and no annotation layer (links,
// forms, the file's own scripts) is made. Each page has a text layer, so its text can be selected.
//
// A file chooses how much work and memory it asks for, so each is bounded: images past a size
// are not decoded, a page's canvas has a pixel cap, only pages near the view are drawn (one at a
// time) and a page that leaves it gives its canvas and pdf.js's parsed content back, and a page
// that takes too long to draw is cut short with a notice on it.
import {
  getDocument,
  GlobalWorkerOptions,
  TextLayer,
  type PDFDocumentProxy,
  type PDFPageProxy,
  type RenderTask,
} from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import { fetchBytes } from './loadFile';
import { MAX_IMAGE_PIXELS, oversizeImages, pageCanvasSize } from './pdfCanvas';

GlobalWorkerOptions.workerSrc = workerUrl;

/** Pages laid out at a time; more on asking, so a long file does not build every page's sheet. */
const PAGES_AT_ONCE = 50;
/** Drawing work one page may take, its content's parsing included; past it the page is cut. */
const PAGE_WORK_MS = 5_000;
/**
 * Drawing operators one page may hold: pdf.js keeps them all on this thread while it draws, some
 * hundred bytes each. A plot of fifty thousand points stays below.
 */
const PAGE_OPERATORS = 300_000;
/** An image decoded off the page's thread holds at most this much (four bytes a pixel). */
const CANVAS_MAX_BYTES = MAX_IMAGE_PIXELS * 4;
/** Pages within half a view above and below are drawn ahead of scrolling. */
const NEAR_MARGIN = '50% 0px';

export interface PdfPagesState {
  shown: number;
  total: number;
  /** How many more pages `showMore` lays out. */
  next: number;
  /** Images too large to decode, which the pages leave out. */
  oversizeImages: number;
}

export interface PdfPages {
  /** Lays the pages out at `width` CSS pixels and draws those near the view again. */
  draw(width: number): void;
  /** Lays out the next pages left out so far. */
  showMore(): void;
  stop(): void;
}

interface Sheet {
  page: PDFPageProxy;
  element: HTMLDivElement;
  canvas: HTMLCanvasElement | null;
  text: HTMLDivElement | null;
  task: RenderTask | null;
  textLayer: TextLayer | null;
  /** The width it was last drawn at; null when blank. */
  drawnAt: number | null;
}

/**
 * Operators pdf.js holds for a page so far. Its public interface tells no count, so this reads
 * the page's render states, pinned with the library; without them only the time bound holds.
 */
function operatorsOf(page: PDFPageProxy): number {
  const states = (page as unknown as { _intentStates?: Map<unknown, IntentState> })._intentStates;
  let count = 0;
  for (const state of states?.values() ?? []) count += state.operatorList?.fnArray?.length ?? 0;
  return count;
}

interface IntentState {
  operatorList?: { fnArray?: unknown[] };
}

/** The nearest ancestor that scrolls, whose view decides which pages are near. */
function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === 'auto' || overflowY === 'scroll') return node;
  }
  return null;
}

/** The laid-out pages of one document: which are near the view, and drawing them one at a time. */
class Sheets {
  readonly all: Sheet[] = [];
  width = 0;
  stopped = false;
  private readonly near = new Set<Sheet>();
  private busy: Sheet | null = null;
  private readonly observer: IntersectionObserver;

  constructor(
    private readonly container: HTMLElement,
    private readonly tooComplex: string,
    private readonly fail: (error: unknown) => void,
  ) {
    this.observer = new IntersectionObserver((entries) => this.seen(entries), {
      root: scrollingAncestor(container),
      rootMargin: NEAR_MARGIN,
    });
  }

  add(page: PDFPageProxy) {
    const element = document.createElement('div');
    element.className = 'pdf-pages__page';
    const sheet: Sheet = {
      page,
      element,
      canvas: null,
      text: null,
      task: null,
      textLayer: null,
      drawnAt: null,
    };
    this.all.push(sheet);
    this.place(sheet);
    this.container.appendChild(element);
    this.observer.observe(element);
  }

  /** Sizes every sheet for the current width. */
  placeAll() {
    for (const sheet of this.all) this.place(sheet);
  }

  stop() {
    this.stopped = true;
    this.observer.disconnect();
    for (const sheet of this.all) this.release(sheet);
  }

  private seen(entries: IntersectionObserverEntry[]) {
    for (const entry of entries) {
      const sheet = this.all.find((candidate) => candidate.element === entry.target);
      if (!sheet) continue;
      if (entry.isIntersecting) this.near.add(sheet);
      else {
        this.near.delete(sheet);
        this.release(sheet);
      }
    }
    this.pump();
  }

  /** Gives a sheet's canvas, text and parsed content back; it keeps its size. */
  private release(sheet: Sheet) {
    sheet.task?.cancel();
    sheet.textLayer?.cancel();
    sheet.task = null;
    sheet.textLayer = null;
    if (sheet.canvas) {
      // Zero first: a detached canvas keeps its pixels until it is collected.
      sheet.canvas.width = 0;
      sheet.canvas.height = 0;
    }
    sheet.canvas = null;
    sheet.text = null;
    sheet.drawnAt = null;
    delete sheet.element.dataset.drawn;
    sheet.element.replaceChildren();
    if (this.busy !== sheet) sheet.page.cleanup();
  }

  private sizeOf(page: PDFPageProxy) {
    const unscaled = page.getViewport({ scale: 1 });
    const ratio = window.devicePixelRatio || 1;
    return {
      unscaled,
      size: pageCanvasSize(unscaled.width, unscaled.height, this.width, ratio),
    };
  }

  private place(sheet: Sheet) {
    const { unscaled, size } = this.sizeOf(sheet.page);
    sheet.element.style.width = `${size.cssWidth}px`;
    sheet.element.style.height = `${Math.floor(unscaled.height * size.shown)}px`;
    sheet.element.style.setProperty('--scale-factor', String(size.shown));
  }

  private cutShort(sheet: Sheet) {
    const notice = document.createElement('p');
    notice.className = 'pdf-pages__cut';
    notice.setAttribute('role', 'note');
    notice.textContent = this.tooComplex;
    sheet.element.append(notice);
  }

  /** Draws the first page near the view that is not drawn at the current width, one at a time. */
  pump() {
    if (this.stopped || this.busy || this.width === 0) return;
    const next = this.all.find((sheet) => this.near.has(sheet) && sheet.drawnAt !== this.width);
    if (!next) return;
    this.busy = next;
    void this.drawSheet(next)
      .catch((error: unknown) => {
        if ((error as { name?: string } | null)?.name !== 'RenderingCancelledException')
          this.fail(error);
      })
      .finally(() => {
        this.busy = null;
        if (!this.near.has(next)) this.release(next);
        this.pump();
      });
  }

  private async drawSheet(sheet: Sheet) {
    this.release(sheet);
    const at = this.width;
    const { size } = this.sizeOf(sheet.page);
    const viewport = sheet.page.getViewport({ scale: size.scale });
    const canvas = document.createElement('canvas');
    canvas.width = Math.floor(viewport.width);
    canvas.height = Math.floor(viewport.height);
    canvas.className = 'pdf-pages__canvas';
    const text = document.createElement('div');
    text.className = 'textLayer';
    sheet.element.append(canvas, text);
    sheet.canvas = canvas;
    sheet.text = text;
    const context = canvas.getContext('2d');
    if (!context) return;
    const started = performance.now();
    let cut = false;
    const task = sheet.page.render({ canvasContext: context, viewport });
    sheet.task = task;
    task.onContinue = (go: () => void) => {
      if (performance.now() - started < PAGE_WORK_MS && operatorsOf(sheet.page) < PAGE_OPERATORS)
        go();
      else {
        cut = true;
        task.cancel();
      }
    };
    await task.promise.catch((error: unknown) => {
      if (!cut) throw error;
    });
    if (sheet.task !== task) return;
    sheet.task = null;
    sheet.drawnAt = at;
    if (cut) this.cutShort(sheet);
    else await this.drawText(sheet, text, size.shown, PAGE_WORK_MS - (performance.now() - started));
    // Whether the page is drawn whole or cut short, for whoever watches it.
    if (sheet.drawnAt === at) sheet.element.dataset.drawn = cut ? 'cut' : 'whole';
    // The drawn pixels stay; the parsed content is given back until the page is drawn again.
    sheet.page.cleanup();
  }

  private async drawText(sheet: Sheet, text: HTMLDivElement, scale: number, leftMs: number) {
    const layer = new TextLayer({
      textContentSource: sheet.page.streamTextContent(),
      container: text,
      viewport: sheet.page.getViewport({ scale }),
    });
    sheet.textLayer = layer;
    const timer = setTimeout(() => layer.cancel(), Math.max(0, leftMs));
    await layer
      .render()
      .catch(() => undefined)
      .finally(() => clearTimeout(timer));
    if (sheet.textLayer === layer) sheet.textLayer = null;
  }
}

/**
 * Reads the file at `url` (bounded as every preview) and lays out its pages in `container` on
 * each `draw`. A document that cannot be read, or a page that cannot be drawn, is reported
 * through `onError` with pdf.js's message; `onState` tells how many pages are laid out. A page
 * cut short shows `tooComplex`.
 */
export function openPdf(
  url: string,
  container: HTMLElement,
  onError: (message: string) => void,
  onState: (state: PdfPagesState) => void,
  tooComplex: string,
): PdfPages {
  let limit = PAGES_AT_ONCE;
  let layingOut = 0;
  let oversize = 0;
  let loading: ReturnType<typeof getDocument> | undefined;
  const fail = (error: unknown) => {
    if (!sheets.stopped) onError(error instanceof Error ? error.message : String(error));
  };
  const sheets = new Sheets(container, tooComplex, fail);
  const opened: Promise<PDFDocumentProxy> = fetchBytes(url).then((data) => {
    if (sheets.stopped) throw new Error('stopped');
    oversize = oversizeImages(data);
    loading = getDocument({
      data,
      isEvalSupported: false,
      enableXfa: false,
      maxImageSize: MAX_IMAGE_PIXELS,
      canvasMaxAreaInBytes: CANVAS_MAX_BYTES,
    });
    return loading.promise;
  });
  opened.catch(fail);

  async function layOut(pdf: PDFDocumentProxy, current: number) {
    const live = () => !sheets.stopped && current === layingOut;
    sheets.placeAll();
    const last = Math.min(pdf.numPages, limit);
    for (let number = sheets.all.length + 1; number <= last; number += 1) {
      const page = await pdf.getPage(number);
      if (!live()) return;
      sheets.add(page);
    }
    const shown = sheets.all.length;
    const next = Math.min(pdf.numPages - shown, PAGES_AT_ONCE);
    onState({ shown, total: pdf.numPages, next, oversizeImages: oversize });
    sheets.pump();
  }

  function again() {
    layingOut += 1;
    const current = layingOut;
    void opened.then((pdf) => layOut(pdf, current)).catch(fail);
  }

  return {
    draw(width) {
      sheets.width = width;
      again();
    },
    showMore() {
      limit += PAGES_AT_ONCE;
      again();
    },
    stop() {
      sheets.stop();
      void loading?.destroy();
    },
  };
}
