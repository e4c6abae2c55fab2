import { afterEach, expect, it, vi } from 'vitest';
import { JsonRpcError, JsonRpcPeer } from './jsonRpcPeer';
import type { LineTransport } from './transport';

/** The other end, in memory: what we sent, and lines and a close to feed in. */
function memoryTransport() {
  const sent: unknown[] = [];
  const close = vi.fn();
  const lines = new Set<(line: string) => void>();
  const closes = new Set<(reason: string) => void>();
  const transport: LineTransport = {
    send: (line) => sent.push(JSON.parse(line)),
    onLine: (listener) => (lines.add(listener), () => lines.delete(listener)),
    onClose: (listener) => (closes.add(listener), () => closes.delete(listener)),
    close,
  };
  return {
    transport,
    close,
    sent,
    feed: (line: string) => lines.forEach((listener) => listener(line)),
    exit: (reason: string) => closes.forEach((listener) => listener(reason)),
  };
}

afterEach(() => vi.useRealTimers());

it('numbers requests from 1 and matches answers and errors by id', async () => {
  const end = memoryTransport();
  const peer = new JsonRpcPeer(end.transport);
  const first = peer.request('a', { x: 1 });
  const second = peer.request('b', null);
  expect(end.sent).toEqual([
    { jsonrpc: '2.0', id: 1, method: 'a', params: { x: 1 } },
    { jsonrpc: '2.0', id: 2, method: 'b', params: null },
  ]);
  end.feed('not json');
  end.feed('   ');
  end.feed('{"jsonrpc":"2.0","id":9,"result":1}');
  end.feed('{"jsonrpc":"2.0","id":"2","error":{"code":-32000,"message":"auth","data":{"w":1}}}');
  end.feed(' {"jsonrpc":"2.0","id":1,"result":{"ok":true}} ');
  await expect(first).resolves.toEqual({ ok: true });
  const failed = await second.catch((error: unknown) => error);
  expect(failed).toBeInstanceOf(JsonRpcError);
  expect(failed).toMatchObject({
    name: 'JsonRpcError',
    code: -32000,
    message: 'auth',
    data: { w: 1 },
  });
});

it('times a request out unless its limit is 0', async () => {
  vi.useFakeTimers();
  const end = memoryTransport();
  const peer = new JsonRpcPeer(end.transport);
  const limited = peer.request('session/new', {}, 60000).catch((error: Error) => error.message);
  const unlimited = peer.request('session/prompt', {}, 0);
  await vi.advanceTimersByTimeAsync(60000);
  await expect(limited).resolves.toBe('session/new timed out after 60000ms');
  end.feed('{"jsonrpc":"2.0","id":1,"result":"late"}');
  end.feed('{"jsonrpc":"2.0","id":2,"result":"waited"}');
  await expect(unlimited).resolves.toBe('waited');
});

it('answers the agent’s requests with the handler’s value or failure', async () => {
  const end = memoryTransport();
  const failure = Object.assign(new Error('no way'), { code: 7 });
  new JsonRpcPeer(end.transport, {
    request: (method) =>
      method === 'ok'
        ? Promise.resolve(undefined)
        : Promise.reject(method === 'coded' ? failure : new Error('plain')),
  });
  const bare = memoryTransport();
  new JsonRpcPeer(bare.transport);
  end.feed('{"jsonrpc":"2.0","id":5,"method":"ok"}');
  end.feed('{"jsonrpc":"2.0","id":6,"method":"coded"}');
  end.feed('{"jsonrpc":"2.0","id":7,"method":"other"}');
  bare.feed('{"jsonrpc":"2.0","id":8,"method":"fs/read"}');
  await new Promise((done) => setTimeout(done, 0));
  expect(end.sent).toEqual([
    { jsonrpc: '2.0', id: 5, result: null },
    { jsonrpc: '2.0', id: 6, error: { code: 7, message: 'no way' } },
    { jsonrpc: '2.0', id: 7, error: { code: -32603, message: 'plain' } },
  ]);
  expect(bare.sent).toEqual([
    { jsonrpc: '2.0', id: 8, error: { code: -32601, message: 'unhandled: fs/read' } },
  ]);
});

it('fails pending calls with the exit reason, and every call after a close', async () => {
  const end = memoryTransport();
  const closed = vi.fn();
  const peer = new JsonRpcPeer(end.transport, { close: closed });
  const pending = peer.request('x', {});
  end.exit('echo exited (3)');
  await expect(pending).rejects.toThrow('echo exited (3)');
  expect(closed).toHaveBeenCalledWith('echo exited (3)');
  await expect(peer.request('y', {})).rejects.toThrow('the agent connection is closed');

  const local = memoryTransport();
  const mine = new JsonRpcPeer(local.transport);
  const waiting = mine.request('z', {});
  mine.close();
  await expect(waiting).rejects.toThrow('the agent connection was closed locally');
  expect(local.close).toHaveBeenCalledTimes(1);
});
