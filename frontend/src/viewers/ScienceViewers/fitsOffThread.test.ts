import { afterEach, describe, expect, it, vi } from 'vitest';
import type { FitsImage } from './fits';
import type { FitsReply, FitsRequest } from './fitsWorker';

/** Stands in for the worker: records what the page posts and answers when the test says. */
class RecordingWorker {
  static last: RecordingWorker;
  posted: FitsRequest[] = [];
  terminated = false;
  onmessage: ((event: { data: FitsReply }) => void) | null = null;
  onerror: ((event: { message: string }) => void) | null = null;
  constructor() {
    RecordingWorker.last = this;
  }
  postMessage(request: FitsRequest) {
    this.posted.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  reply(data: FitsReply) {
    this.onmessage?.({ data });
  }
}

vi.mock('./fitsWorker?worker', () => ({ default: RecordingWorker }));

const image = {
  kind: 'image',
  width: 2,
  height: 1,
  data: new Float32Array([1, 2]),
} as unknown as FitsImage;
const pixels = (fill: number) => new Uint8ClampedArray(8).fill(fill);

async function opened() {
  vi.stubGlobal('Worker', RecordingWorker);
  const { openFits } = await import('./fitsOffThread');
  const reader = openFits(new Uint8Array([1, 2, 3]));
  const worker = RecordingWorker.last;
  worker.reply({ result: image });
  await expect(reader.read).resolves.toBe(image);
  return { reader, worker };
}

afterEach(() => vi.unstubAllGlobals());

describe('openFits', () => {
  it('asks for a colouring with the choice alone, the worker keeping the image', async () => {
    const { reader, worker } = await opened();
    const colouring = reader.colour('magma', 'log');
    expect(worker.posted[1]).toEqual({ id: 1, map: 'magma', kind: 'log' });
    worker.reply({ id: 1, result: pixels(7) });
    await expect(colouring).resolves.toEqual(pixels(7));
    expect(worker.posted).toHaveLength(2);
  });

  it('answers only the latest colouring when the choice changed meanwhile', async () => {
    const { reader, worker } = await opened();
    const settled: string[] = [];
    void reader.colour('magma', 'linear').then(() => settled.push('first'));
    const second = reader.colour('gray', 'asinh').then(() => settled.push('second'));
    worker.reply({ id: 1, result: pixels(1) });
    worker.reply({ id: 2, result: pixels(2) });
    await second;
    expect(settled).toEqual(['second']);
  });

  it('fails a colouring the worker could not make, and ends the worker when closed', async () => {
    const { reader, worker } = await opened();
    const colouring = reader.colour('magma', 'linear');
    worker.reply({ id: 1, failure: 'no image to colour' });
    await expect(colouring).rejects.toThrow('no image to colour');
    reader.close();
    expect(worker.terminated).toBe(true);
  });
});
