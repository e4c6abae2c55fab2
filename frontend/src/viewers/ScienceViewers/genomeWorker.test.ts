import { expect, it, vi } from 'vitest';
import type { Tracks } from './genome';
import type { GenomeRequest } from './genomeWorker';

it('answers each track with its rows moved to the page, not copied', async () => {
  const posted =
    vi.fn<(message: { read: Tracks }, options: { transfer: Transferable[] }) => void>();
  const worker = { postMessage: posted, onmessage: null as ((event: unknown) => void) | null };
  vi.stubGlobal('self', worker);
  await import('./genomeWorker');
  const data: GenomeRequest = { text: 'a\t0\t10\nb\t0\t10\nb\t5\t20\n', format: 'bed' };
  worker.onmessage?.({ data });
  const [message, options] = posted.mock.calls[0]!;
  const rows = [...message.read.tracks.values()].map((track) => track.rows.buffer);
  expect(options.transfer).toHaveLength(2);
  expect(rows.map((buffer) => options.transfer.includes(buffer))).toEqual([true, true]);
  vi.unstubAllGlobals();
});
