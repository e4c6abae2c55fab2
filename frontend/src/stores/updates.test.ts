import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NOT_CONFIGURED, type DownloadEvent, type OfferedUpdate } from '../bridge/updater';
import {
  CHECK_EVERY_MS,
  createUpdateStore,
  FIRST_CHECK_MS,
  scheduleChecks,
  type UpdaterDeps,
} from './updates';

const offer = (rid: number, version: string): OfferedUpdate => ({ rid, version });

/** An updater whose answers the test sets, and a set of running turns it can start and end. */
function fakeUpdater(overrides: Partial<UpdaterDeps> = {}) {
  let running = new Set<string>();
  let idleWaiters: (() => void)[] = [];
  const base = {
    desktop: true,
    check: vi.fn<UpdaterDeps['check']>(() => Promise.resolve(null)),
    download: vi.fn<UpdaterDeps['download']>(() => Promise.resolve()),
    install: vi.fn<UpdaterDeps['install']>(() => Promise.resolve()),
    release: vi.fn<UpdaterDeps['release']>(() => Promise.resolve()),
    restart: vi.fn<UpdaterDeps['restart']>(() => Promise.resolve()),
    version: vi.fn<UpdaterDeps['version']>(() => Promise.resolve('1.0.0')),
    anyRunning: () => running.size > 0,
    whenIdle: () =>
      running.size === 0
        ? Promise.resolve()
        : new Promise<void>((resolve) => idleWaiters.push(resolve)),
    now: () => 1_000,
  };
  // Overrides replace plain functions only; the mocks the tests drive stay mocks.
  const deps = { ...base, ...overrides } as typeof base;
  const turns = {
    start: (id: string) => (running = new Set([...running, id])),
    end: (id: string) => {
      running = new Set([...running].filter((other) => other !== id));
      if (running.size > 0) return;
      const waiting = idleWaiters;
      idleWaiters = [];
      waiting.forEach((resolve) => resolve());
    },
  };
  return { deps, turns, store: createUpdateStore(deps) };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('checking', () => {
  it('offers an update, then releases its handle when a later check offers none', async () => {
    const { deps, store } = fakeUpdater();
    deps.check.mockResolvedValueOnce(offer(7, '1.2.0'));
    await store.getState().check();
    expect(store.getState()).toMatchObject({
      status: 'available',
      available: { version: '1.2.0' },
      currentVersion: '1.0.0',
      lastCheckedAt: 1_000,
    });
    await store.getState().check();
    expect(deps.release).toHaveBeenCalledWith(7);
    expect(store.getState()).toMatchObject({ status: 'upToDate', available: null });
  });

  it.each([
    ['with an update held keeps it available', offer(3, '2.0.0'), 'available'],
    ['without one reports the error', null, 'error'],
  ] as const)('a failed check %s', async (_, first, status) => {
    const { deps, store } = fakeUpdater();
    deps.check.mockResolvedValueOnce(first).mockRejectedValueOnce('offline');
    await store.getState().check();
    await store.getState().check();
    expect(store.getState()).toMatchObject({ status, error: 'offline' });
    expect(deps.release).not.toHaveBeenCalled();
  });

  it('stamps a failed check only when the user asked for it', async () => {
    let now = 1;
    const { deps, store } = fakeUpdater({ now: () => now });
    deps.check.mockRejectedValue('offline');
    await store.getState().check();
    expect(store.getState().lastCheckedAt).toBeNull();
    now = 2;
    await store.getState().check({ manual: true });
    expect(store.getState().lastCheckedAt).toBe(2);
  });

  it('in a build without an update server shows no error and asks no more', async () => {
    const { deps, store } = fakeUpdater();
    deps.check.mockResolvedValue(NOT_CONFIGURED);
    await store.getState().check();
    await store.getState().check({ manual: true });
    expect(store.getState()).toMatchObject({ status: 'notConfigured', error: null });
    expect(deps.check).toHaveBeenCalledTimes(1);
  });

  it('does nothing outside the desktop application or while a check runs', async () => {
    const outside = fakeUpdater({ desktop: false });
    await outside.store.getState().check();
    expect(outside.deps.check).not.toHaveBeenCalled();
    const { deps, store } = fakeUpdater();
    const first = store.getState().check();
    await store.getState().check();
    await first;
    expect(deps.check).toHaveBeenCalledTimes(1);
  });

  it('shows a dismissed version again once a newer one is offered', async () => {
    const { deps, store } = fakeUpdater();
    deps.check.mockResolvedValueOnce(offer(1, '1.2.0')).mockResolvedValueOnce(offer(2, '1.2.1'));
    await store.getState().check();
    store.getState().dismiss();
    expect(store.getState().dismissedVersion).toBe('1.2.0');
    await store.getState().check();
    expect(store.getState().available?.version).toBe('1.2.1');
    expect(deps.release).toHaveBeenCalledWith(1);
  });
});

describe('installing', () => {
  it.each([
    ['with a known size', 1000, [0.25, 1]],
    ['without a size in the manifest', 0, [null, null]],
  ] as const)('reports the download progress %s', async (_, contentLength, seen) => {
    const progress: (number | null)[] = [];
    const { deps, store } = fakeUpdater({
      download: (_rid, onEvent: (event: DownloadEvent) => void) => {
        onEvent({ event: 'Started', data: { contentLength } });
        onEvent({ event: 'Progress', data: { chunkLength: 250 } });
        progress.push(store.getState().progress);
        onEvent({ event: 'Progress', data: { chunkLength: 2000 } });
        progress.push(store.getState().progress);
        expect(store.getState().status).toBe('downloading');
        return Promise.resolve();
      },
    });
    deps.check.mockResolvedValueOnce(offer(5, '1.1.0'));
    await store.getState().check();
    await store.getState().install();
    expect(progress).toEqual(seen);
    expect(deps.install).toHaveBeenCalledWith(5);
    expect(deps.restart).toHaveBeenCalledTimes(1);
    expect(store.getState()).toMatchObject({ status: 'installing', progress: 1 });
  });

  it('refuses while a turn runs', async () => {
    const { deps, store, turns } = fakeUpdater();
    deps.check.mockResolvedValueOnce(offer(5, '1.1.0'));
    await store.getState().check();
    turns.start('s1');
    await store.getState().install();
    expect(deps.download).not.toHaveBeenCalled();
    expect(store.getState().status).toBe('available');
  });

  it('restarts only once every turn that started during the download has ended', async () => {
    const { deps, store, turns } = fakeUpdater();
    deps.download.mockImplementation(() => {
      turns.start('s1');
      turns.start('s2');
      return Promise.resolve();
    });
    deps.check.mockResolvedValueOnce(offer(5, '1.1.0'));
    await store.getState().check();
    const installing = store.getState().install();
    await settle();
    expect(deps.install).toHaveBeenCalledWith(5);
    expect(deps.restart).not.toHaveBeenCalled();
    turns.end('s1');
    await settle();
    expect(deps.restart).not.toHaveBeenCalled();
    turns.end('s2');
    await installing;
    expect(deps.restart).toHaveBeenCalledTimes(1);
  });

  it('keeps the offer after a failed download, and can try again', async () => {
    const { deps, store } = fakeUpdater();
    deps.check.mockResolvedValueOnce(offer(5, '1.1.0'));
    deps.download.mockRejectedValueOnce('signature does not match');
    await store.getState().check();
    await store.getState().install();
    expect(store.getState()).toMatchObject({
      status: 'available',
      installError: 'signature does not match',
      progress: null,
    });
    expect(deps.restart).not.toHaveBeenCalled();
    await store.getState().install();
    expect(store.getState().installError).toBeNull();
    expect(deps.restart).toHaveBeenCalledTimes(1);
  });
});

describe('schedule', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('checks 5 s after start, then every 6 h counted from start', () => {
    const check = vi.fn();
    const stop = scheduleChecks(check);
    vi.advanceTimersByTime(FIRST_CHECK_MS - 1);
    expect(check).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(CHECK_EVERY_MS - FIRST_CHECK_MS - 1);
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(check).toHaveBeenCalledTimes(2);
    stop();
    vi.advanceTimersByTime(CHECK_EVERY_MS);
    expect(check).toHaveBeenCalledTimes(2);
  });
});
