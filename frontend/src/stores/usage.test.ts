import { describe, expect, it, vi } from 'vitest';
import { createUsageStore } from './usage';

const summary = (cost: number) => ({
  agents: [
    {
      agent: 'workbench',
      today: null,
      week: {
        inputTokens: 1,
        outputTokens: 1,
        cacheReadTokens: 0,
        cacheWriteTokens: 0,
        costUsd: cost,
        pricedTurns: 1,
        unpricedTurns: 0,
      },
    },
  ],
  sessions: [],
});

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

describe('usage store', () => {
  it('drops a refresh asked for while one runs', async () => {
    const pending = deferred<unknown>();
    const fetchUsage = vi.fn(() => pending.promise);
    const store = createUsageStore(fetchUsage);
    const first = store.getState().refresh();
    expect(store.getState().loading).toBe(true);
    await store.getState().refresh();
    expect(fetchUsage).toHaveBeenCalledTimes(1);
    pending.resolve(summary(3));
    await first;
    expect(store.getState()).toMatchObject({ loading: false, summary: summary(3) });
    await store.getState().refresh();
    expect(fetchUsage).toHaveBeenCalledTimes(2);
  });

  it('keeps the previous summary when a refresh fails, says why, and clears that on success', async () => {
    const answers = [
      () => Promise.resolve(summary(1)),
      () => Promise.reject(new Error('usage database locked')),
      () => Promise.resolve(summary(2)),
    ];
    const store = createUsageStore(() => answers.shift()!());
    await store.getState().refresh();
    const second = store.getState().refresh();
    expect(store.getState().loading).toBe(false);
    await second;
    expect(store.getState()).toMatchObject({ summary: summary(1), error: 'usage database locked' });
    await store.getState().refresh();
    expect(store.getState()).toMatchObject({ summary: summary(2), error: null });
  });

  it('asks for the windows of local midnight', async () => {
    const fetchUsage = vi.fn(() => Promise.resolve(null));
    const store = createUsageStore(fetchUsage, () => new Date(2026, 5, 10, 9, 30));
    await store.getState().refresh();
    expect(fetchUsage).toHaveBeenCalledWith(
      new Date(2026, 5, 10).getTime(),
      new Date(2026, 5, 4).getTime(),
    );
    expect(store.getState().summary).toBeNull();
  });
});
