// A near-cap FITS file takes the best part of a second to read and colour: one worker per file
// does both and keeps the image, so the page keeps answering input meanwhile.
import {
  imagePixels,
  readFits,
  type ColourMap,
  type FitsImage,
  type FitsSpectrum,
  type Stretch,
} from './fits';
import type { FitsReply, FitsRequest } from './fitsWorker';
import FitsWorker from './fitsWorker?worker';

export type Pixels = Uint8ClampedArray<ArrayBuffer>;

export interface FitsReader {
  read: Promise<FitsImage | FitsSpectrum>;
  /** The image's colours; a colouring asked for later makes this one's promise never settle. */
  colour(map: ColourMap, kind: Stretch): Promise<Pixels>;
  /** Ends the worker; pending promises never settle. */
  close: () => void;
}

interface Waiting {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

function settled<T>(work: () => T): Promise<T> {
  try {
    return Promise.resolve(work());
  } catch (error) {
    return Promise.reject(error as Error);
  }
}

/** Where there are no workers (the component tests), the work runs here. */
function readerHere(bytes: Uint8Array): FitsReader {
  const read = settled(() => readFits(bytes));
  return {
    read,
    colour: (map, kind) =>
      read.then((fits) => {
        if (fits.kind !== 'image') throw new Error('no image to colour');
        return imagePixels(fits, map, kind);
      }),
    close: () => {},
  };
}

export function openFits(bytes: Uint8Array): FitsReader {
  if (typeof Worker === 'undefined') return readerHere(bytes);
  const worker = new FitsWorker();
  const waiting = new Map<number | undefined, Waiting>();
  let latest = 0;
  const ask = <T>(request: FitsRequest, id: number | undefined) =>
    new Promise<T>((resolve, reject) => {
      waiting.set(id, { resolve, reject });
      worker.postMessage(request);
    });
  worker.onmessage = (event: MessageEvent<FitsReply>) => {
    const { id, result, failure } = event.data;
    const waiter = waiting.get(id);
    waiting.delete(id);
    // A superseded colouring's answer has no one waiting.
    if (!waiter || (id !== undefined && id !== latest)) return;
    if (failure !== undefined) waiter.reject(new Error(failure));
    else waiter.resolve(result);
  };
  worker.onerror = (event) => {
    worker.terminate();
    const error = new Error(event.message || 'the FITS reader stopped');
    for (const waiter of waiting.values()) waiter.reject(error);
    waiting.clear();
  };
  return {
    read: ask<FitsImage | FitsSpectrum>({ read: bytes }, undefined),
    colour: (map, kind) => {
      latest += 1;
      return ask<Pixels>({ id: latest, map, kind }, latest);
    },
    close: () => worker.terminate(),
  };
}
