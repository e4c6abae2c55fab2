// Annotation files read in a worker, so a file near the feature limit never holds up the page.
import { readAnnotations, tracksOf, type AnnotationFormat, type Tracks } from './genome';
import type { GenomeRequest } from './genomeWorker';
import GenomeWorker from './genomeWorker?worker';

export interface TracksReading {
  tracks: Promise<Tracks>;
  /** Ends the worker; the promise then never settles. */
  cancel: () => void;
}

export function readTracks(text: string, format: AnnotationFormat): TracksReading {
  if (typeof Worker === 'undefined') {
    // Where there are no workers (the component tests), the work runs here.
    const tracks = new Promise<Tracks>((resolve) =>
      resolve(tracksOf(readAnnotations(text, format))),
    );
    return { tracks, cancel: () => {} };
  }
  const worker = new GenomeWorker();
  const tracks = new Promise<Tracks>((resolve, reject) => {
    worker.onmessage = (event: MessageEvent<{ read?: Tracks; failure?: string }>) => {
      worker.terminate();
      if (event.data.read) resolve(event.data.read);
      else reject(new Error(event.data.failure ?? 'the annotation reader stopped'));
    };
    worker.onerror = (event) => {
      worker.terminate();
      reject(new Error(event.message || 'the annotation reader stopped'));
    };
  });
  worker.postMessage({ text, format } satisfies GenomeRequest);
  return { tracks, cancel: () => worker.terminate() };
}
