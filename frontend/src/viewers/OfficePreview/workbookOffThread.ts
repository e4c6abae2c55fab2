// A workbook near the size cap takes seconds to read, most of it the reader's own garbage: a
// worker does it, so the page keeps answering input meanwhile.
import type { SheetPreview } from './workbookSheets';
import WorkbookWorker from './workbookWorker?worker';

export interface WorkbookReading {
  sheets: Promise<SheetPreview[]>;
  /** Ends the worker; the promise then never settles. */
  cancel: () => void;
}

export function readWorkbook(bytes: Uint8Array): WorkbookReading {
  if (typeof Worker === 'undefined')
    return {
      sheets: import('./workbookSheets').then(({ workbookSheets }) => workbookSheets(bytes)),
      cancel: () => {},
    };
  const worker = new WorkbookWorker();
  const sheets = new Promise<SheetPreview[]>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<{ sheets?: SheetPreview[]; failure?: string }>) => {
      worker.terminate();
      if (event.data.failure !== undefined) reject(new Error(event.data.failure));
      else resolve(event.data.sheets ?? []);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the workbook reader stopped'));
    };
  });
  worker.postMessage(bytes);
  return { sheets, cancel: () => worker.terminate() };
}
