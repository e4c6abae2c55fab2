// Reads a FITS file and keeps its image, colouring it on request, away from the page's thread.
// Only the colour choice crosses for a recolouring: posting 25 MB of values each time would copy
// them on the page's thread.
import { imagePixels, readFits, type ColourMap, type FitsImage, type Stretch } from './fits';

export type FitsRequest = { read: Uint8Array } | { id: number; map: ColourMap; kind: Stretch };

export interface FitsReply<T = unknown> {
  /** Absent on the answer to the read. */
  id?: number;
  result?: T;
  failure?: string;
}

let kept: FitsImage | null = null;

function answer(request: FitsRequest): { reply: FitsReply; transfer: Transferable[] } {
  if ('read' in request) {
    const fits = readFits(request.read);
    if (fits.kind !== 'image') return { reply: { result: fits }, transfer: [fits.data.buffer] };
    kept = fits;
    // The page gets its own copy of the values, for the readout under the pointer.
    const data = fits.data.slice();
    return { reply: { result: { ...fits, data } }, transfer: [data.buffer] };
  }
  if (!kept) throw new Error('no image to colour');
  const pixels = imagePixels(kept, request.map, request.kind);
  return { reply: { id: request.id, result: pixels }, transfer: [pixels.buffer] };
}

self.onmessage = (event: MessageEvent<FitsRequest>) => {
  const id = 'id' in event.data ? event.data.id : undefined;
  try {
    const { reply, transfer } = answer(event.data);
    self.postMessage(reply, { transfer });
  } catch (error) {
    self.postMessage({ id, failure: error instanceof Error ? error.message : String(error) });
  }
};
