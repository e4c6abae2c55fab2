import { afterEach, describe, expect, it, vi } from 'vitest';
import { boundedBody, isTooLarge, loadFile, MAX_PREVIEW_BYTES } from './loadFile';

const runMode = vi.hoisted(() => ({ browserMode: true, desktop: false }));
const readArtifact = vi.hoisted(() => vi.fn(() => Promise.resolve(null)));
vi.mock('../../bridge/runMode', () => ({ runMode }));
vi.mock('../../bridge/commands', () => ({
  previewUrl: () => Promise.resolve('http://127.0.0.1:1/files/big'),
  previewDetachedUrl: () => Promise.resolve(null),
  readArtifact,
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
    // The length only: a failure message that printed a body past the cap would fill the heap.
    expect([loaded.bytes?.byteLength, isTooLarge(loaded.error)]).toEqual([undefined, true]);
    expect(big.pulled()).toBeLessThanOrEqual(MAX_PREVIEW_BYTES + 2 * (1 << 20));
  });

  it('reads a file under the cap whole', async () => {
    const { response } = body(3 << 20, false);
    expect((await boundedBody(response)).byteLength).toBe(3 << 20);
  });
});

describe('a file of bytes on the desktop', () => {
  afterEach(() => {
    Object.assign(runMode, { browserMode: true, desktop: false });
    readArtifact.mockClear();
  });

  it('comes as binary from the preview server, not through the command channel', async () => {
    Object.assign(runMode, { browserMode: false, desktop: true });
    const bytes = Uint8Array.from({ length: 1 << 18 }, (_, i) => (i * 7919) % 256);
    const fetched = vi.fn<(url: string) => Promise<Response>>(() =>
      Promise.resolve(new Response(bytes)),
    );
    vi.stubGlobal('fetch', fetched);
    const loaded = await loadFile({ path: 'image.fits', root: null, kind: 'fits' });
    expect(fetched.mock.calls.map(([url]) => url)).toEqual(['http://127.0.0.1:1/files/big']);
    expect(readArtifact).not.toHaveBeenCalled();
    expect(loaded.error).toBeNull();
    expect(Buffer.from(loaded.bytes!).equals(bytes)).toBe(true);
  });

  it.each([
    ['over the cap', () => body(MAX_PREVIEW_BYTES + 5 * (1 << 20), false).response, true],
    ['the server does not find', () => new Response('not found', { status: 404 }), false],
  ])('shows an error for a file %s', async (_, answer, tooLarge) => {
    Object.assign(runMode, { browserMode: false, desktop: true });
    vi.stubGlobal('fetch', () => Promise.resolve(answer()));
    const loaded = await loadFile({ path: 'book.xlsx', root: null, kind: 'xlsx' });
    expect(loaded.bytes?.byteLength).toBeUndefined();
    expect(loaded.error).not.toBeNull();
    expect(isTooLarge(loaded.error)).toBe(tooLarge);
  });
});
