// Reads a FITS file, or colours its image, away from the page's thread.
import { imagePixels, readFits, type ColourMap, type FitsImage, type Stretch } from './fits';

export type FitsJob = { read: Uint8Array } | { colour: FitsImage; map: ColourMap; kind: Stretch };

self.onmessage = (event: MessageEvent<FitsJob>) => {
  try {
    const job = event.data;
    if ('read' in job) {
      const fits = readFits(job.read);
      self.postMessage({ result: fits }, { transfer: [fits.data.buffer] });
    } else {
      const pixels = imagePixels(job.colour, job.map, job.kind);
      self.postMessage({ result: pixels }, { transfer: [pixels.buffer] });
    }
  } catch (error) {
    self.postMessage({ failure: error instanceof Error ? error.message : String(error) });
  }
};
