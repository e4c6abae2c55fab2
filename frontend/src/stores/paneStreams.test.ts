import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { createPaneStreams, STREAM_LINGER_MS, type StreamClient } from './paneStreams';

interface FakeClient extends StreamClient {
  directory: string;
  admit: (() => Promise<boolean>) | undefined;
  closed: boolean;
  status: string;
  listener?: (event: AgentEvent) => void;
}

function setup(options: { enabled?: boolean; admit?: (folder: string) => Promise<boolean> } = {}) {
  let workspace: string | null = '/w/main';
  const made: FakeClient[] = [];
  const onEvent = vi.fn();
  const streams = createPaneStreams<FakeClient>({
    enabled: () => options.enabled ?? true,
    workspace: () => workspace,
    createClient: ({ directory, admit }) => {
      const client: FakeClient = {
        directory: directory ?? '',
        admit,
        closed: false,
        status: 'connecting',
        getStatus: () => client.status,
        onEvent(listener) {
          client.listener = listener;
          return () => {};
        },
        connect: () => Promise.reject(new Error('refused')),
        close() {
          client.closed = true;
        },
      };
      made.push(client);
      return client;
    },
    admit: options.admit ?? (() => Promise.resolve(true)),
    onEvent,
    log: () => {},
  });
  const open = () => made.filter((client) => !client.closed).map((client) => client.directory);
  return {
    streams,
    made,
    open,
    onEvent,
    moveWorkspace: (folder: string) => {
      workspace = folder;
    },
  };
}

describe('extra clients of the folders on screen', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('build a folder’s client anew once it has given up reconnecting, where it is needed', () => {
    const { streams, made, open } = setup();
    streams.mainConnected('http://127.0.0.1:4096', 'secret');
    streams.sync(['/w/a', '/w/b']);
    made[0]!.status = 'error';
    const client = streams.clientFor('/w/a');
    expect(client).not.toBe(made[0]);
    expect(made[0]!.closed).toBe(true);
    expect(open()).toEqual(['/w/b', '/w/a']);
    // The same on the next look at the screen's folders, and after the main client reconnects.
    made[1]!.status = 'error';
    streams.sync(['/w/a', '/w/b']);
    expect(open()).toEqual(['/w/a', '/w/b']);
    made[2]!.status = 'error';
    streams.mainConnected('http://127.0.0.1:4096', 'secret');
    expect(open()).toEqual(['/w/b', '/w/a']);
    expect(made).toHaveLength(5);
  });

  it('stream each other folder once, into the store’s handler', () => {
    const { streams, made, open, onEvent } = setup();
    streams.sync(['/w/a']);
    expect(made).toEqual([]); // nothing before the main client has connected
    streams.mainConnected('http://127.0.0.1:4096', 'secret');
    streams.sync(['/w/a', '/w/a/', '', '/w/main', '/w/b']);
    expect(open()).toEqual(['/w/a', '/w/b']);
    expect(streams.count()).toBe(2);
    expect(streams.clientFor('/w/b/')).toBe(made[1]);
    expect(streams.clientFor('/w/main')).toBeNull();
    const idle: AgentEvent = { type: 'session.idle', sessionId: 's-b' };
    made[1]!.listener!(idle);
    expect(onEvent).toHaveBeenCalledWith(idle);
  });

  it('make a client that asks for its folder’s admission, also for a folder not on screen', async () => {
    const admit = vi.fn(() => Promise.resolve(false));
    const { streams, made, open } = setup({ admit });
    streams.mainConnected('http://127.0.0.1:4096', 'secret');
    const client = streams.clientFor('/w/elsewhere');
    expect(client).toBe(made[0]);
    expect(open()).toEqual(['/w/elsewhere']);
    expect(await made[0]!.admit!()).toBe(false);
    expect(admit).toHaveBeenCalledWith('/w/elsewhere');
  });

  it('keep a folder that left the screen for a minute, unless it comes back', () => {
    const { streams, made, open } = setup();
    streams.mainConnected('http://127.0.0.1:4096', undefined);
    streams.sync(['/w/a', '/w/b']);
    streams.sync([]);
    vi.advanceTimersByTime(STREAM_LINGER_MS - 1);
    streams.sync(['/w/a']);
    vi.advanceTimersByTime(1);
    expect(open()).toEqual(['/w/a']);
    vi.advanceTimersByTime(STREAM_LINGER_MS * 2);
    expect(open()).toEqual(['/w/a']);
    expect(made).toHaveLength(2);
  });

  it('close at once the folder that the main client now serves', () => {
    const { streams, open, moveWorkspace } = setup();
    streams.mainConnected('http://127.0.0.1:4096', undefined);
    streams.sync(['/w/a', '/w/b']);
    moveWorkspace('/w/a');
    streams.mainConnected('http://127.0.0.1:4096', undefined);
    expect(open()).toEqual(['/w/b']);
    moveWorkspace('/w/b');
    streams.sync([]);
    expect(open()).toEqual([]);
  });

  it('are not made where the gateway streams every folder', () => {
    const { streams, made } = setup({ enabled: false });
    streams.mainConnected('http://127.0.0.1:4096', undefined);
    streams.sync(['/w/a']);
    expect(made).toEqual([]);
  });
});
