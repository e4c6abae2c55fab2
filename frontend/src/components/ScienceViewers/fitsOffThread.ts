// A near-cap FITS file takes the best part of a second to read and colour: a worker does both,
// so the page keeps answering input meanwhile.
import {
  imagePixels,
  readFits,
  type ColourMap,
  type FitsImage,
  type FitsSpectrum,
  type Stretch,
} from './fits';
import type { FitsJob } from './fitsWorker';
import FitsWorker from './fitsWorker?worker';

export interface FitsWork<T> {
  result: Promise<T>;
  /** Ends the worker; the promise then never settles. */
  cancel: () => void;
}

function inWorker<T>(job: FitsJob, here: () => T): FitsWork<T> {
  if (typeof Worker === 'undefined') {
    try {
      return { result: Promise.resolve(here()), cancel: () => {} };
    } catch (error) {
      return { result: Promise.reject(error as Error), cancel: () => {} };
    }
  }
  const worker = new FitsWorker();
  const result = new Promise<T>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<{ result?: T; failure?: string }>) => {
      worker.terminate();
      if (event.data.failure !== undefined) reject(new Error(event.data.failure));
      else resolve(event.data.result as T);
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the FITS reader stopped'));
    };
  });
  worker.postMessage(job);
  return { result, cancel: () => worker.terminate() };
}

export const readFitsOffThread = (bytes: Uint8Array): FitsWork<FitsImage | FitsSpectrum> =>
  inWorker({ read: bytes }, () => readFits(bytes));

export const colourFitsOffThread = (
  image: FitsImage,
  map: ColourMap,
  kind: Stretch,
): FitsWork<Uint8ClampedArray> =>
  inWorker({ colour: image, map, kind }, () => imagePixels(image, map, kind));
