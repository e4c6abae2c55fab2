// SMILES conversion in a worker, so a long list never holds up the page.
import { smilesToSdf, type SmilesRecords } from './molecule';
import SmilesWorker from './smilesWorker?worker';

export interface Conversion {
  records: Promise<SmilesRecords | null>;
  /** Ends the worker; the promise then never settles. */
  cancel: () => void;
}

export function convertSmiles(text: string): Conversion {
  if (typeof Worker === 'undefined') return { records: smilesToSdf(text), cancel: () => {} };
  const worker = new SmilesWorker();
  const records = new Promise<SmilesRecords | null>((resolve, reject) => {
    worker.onmessage = (
      event: MessageEvent<{ records?: SmilesRecords | null; failure?: string }>,
    ) => {
      worker.terminate();
      if (event.data.failure !== undefined) reject(new Error(event.data.failure));
      else resolve(event.data.records ?? null);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the structure converter stopped'));
    };
  });
  worker.postMessage(text);
  return { records, cancel: () => worker.terminate() };
}
