// Converts a SMILES list away from the page's thread: thousands of lines take seconds.
import { smilesToSdf } from './molecule';

self.onmessage = (event: MessageEvent<string>) => {
  smilesToSdf(event.data).then(
    (records) => self.postMessage({ records }),
    (error: unknown) =>
      self.postMessage({ failure: error instanceof Error ? error.message : String(error) }),
  );
};
