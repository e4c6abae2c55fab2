// Cutting a near-cap track file (hundreds of thousands of lines) into features holds the page
// for the better part of a second: a worker does it, so the page keeps answering input.
import { readAnnotations, type AnnotationFormat, type AnnotationSet } from './genome';
import GenomeWorker from './genomeWorker?worker';

export interface AnnotationReading {
  set: Promise<AnnotationSet>;
  /** Ends the worker; the promise then never settles. */
  cancel: () => void;
}

export function readAnnotationsOffThread(
  text: string,
  format: AnnotationFormat,
): AnnotationReading {
  if (typeof Worker === 'undefined') {
    try {
      return { set: Promise.resolve(readAnnotations(text, format)), cancel: () => {} };
    } catch (error) {
      return { set: Promise.reject(error as Error), cancel: () => {} };
    }
  }
  const worker = new GenomeWorker();
  const set = new Promise<AnnotationSet>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<{ set?: AnnotationSet; failure?: string }>) => {
      worker.terminate();
      if (event.data.set) resolve(event.data.set);
      else reject(new Error(event.data.failure ?? 'the track reader stopped'));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the track reader stopped'));
    };
  });
  worker.postMessage({ text, format });
  return { set, cancel: () => worker.terminate() };
}
