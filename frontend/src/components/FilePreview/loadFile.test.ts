import { afterEach, describe, expect, it, vi } from 'vitest';
import { boundedBody, decodeBase64, isTooLarge, loadFile, MAX_PREVIEW_BYTES } from './loadFile';

vi.mock('../../bridge/runMode', () => ({ runMode: { browserMode: true, desktop: false } }));
vi.mock('../../bridge/commands', () => ({
  previewUrl: () => Promise.resolve('http://127.0.0.1:1/files/big'),
  previewDetachedUrl: () => Promise.resolve(null),
  readArtifact: () => Promise.resolve(null),
  readDetachedArtifact: () => Promise.resolve(null),
}));

/** A body of `size` bytes in 1 MiB pieces, with or without a declared length. */
function body(size: number, declared: boolean): { response: Response; pulled: () => number } {
  let sent = 0;
  const stream = new ReadableStream<Uint8Array>({
    pull(controller) {
      const piece = Math.min(1 << 20, size - sent);
      if (piece === 0) return controller.close();
      sent += piece;
      controller.enqueue(new Uint8Array(piece));
    },
  });
  const headers = declared ? { 'content-length': String(size) } : undefined;
  return { response: new Response(stream, { headers }), pulled: () => sent };
}

afterEach(() => vi.unstubAllGlobals());

describe('the preview in browser mode', () => {
  it.each([
    ['declares its length', true],
    ['declares none', false],
  ])('refuses a file over the cap that %s, with the large-file notice', async (_, declared) => {
    const big = body(MAX_PREVIEW_BYTES + 5 * (1 << 20), declared);
    vi.stubGlobal('fetch', () => Promise.resolve(big.response));
    const loaded = await loadFile({ path: 'big.xlsx', root: null, kind: 'xlsx' });
    expect([loaded.bytes, isTooLarge(loaded.error)]).toEqual([null, true]);
    expect(big.pulled()).toBeLessThanOrEqual(MAX_PREVIEW_BYTES + 2 * (1 << 20));
  });

  it('reads a file under the cap whole', async () => {
    const { response } = body(3 << 20, false);
    expect((await boundedBody(response)).byteLength).toBe(3 << 20);
  });
});

it.each([0, 1, 2, 3 * 1024 * 1024 + 1, 3 * 1024 * 1024 + 2, 3 * 1024 * 1024 + 3])(
  'decodes %i bytes of base64 over its steps back to the same bytes',
  async (size) => {
    const bytes = Uint8Array.from({ length: size }, (_, i) => (i * 7919) % 256);
    const decoded = await decodeBase64(Buffer.from(bytes).toString('base64'));
    expect(decoded.length).toBe(size);
    expect(Buffer.from(decoded).equals(bytes)).toBe(true);
  },
);
