import { describe, expect, it } from 'vitest';
import type { SessionSummary } from './agentRecords';
import {
  createHistoryLoader,
  emptyHistory,
  type HistoryQuery,
  type HistoryState,
} from './historyList';

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

type Page = { sessions: SessionSummary[]; nextCursor: number | null };

function harness() {
  let state: HistoryState = emptyHistory();
  const queries: HistoryQuery[] = [];
  const answers: ReturnType<typeof deferred<Page>>[] = [];
  const errors: unknown[] = [];
  const loader = createHistoryLoader({
    query: (query) => {
      queries.push(query);
      const answer = deferred<Page>();
      answers.push(answer);
      return answer.promise;
    },
    get: () => state,
    set: (next) => (state = next),
    onError: (error) => errors.push(error),
  });
  return { loader, queries, answers, errors, state: () => state };
}

const s = (id: string, parentId?: string): SessionSummary => ({
  id,
  title: id,
  ...(parentId ? { parentId } : {}),
});

describe('the History list', () => {
  it('drops an answer to an older load that arrives late', async () => {
    const run = harness();
    const first = run.loader.load({ search: 'ab', archived: false }, true);
    const second = run.loader.load({ search: 'abc', archived: false }, true);
    run.answers[1]!.resolve({ sessions: [s('new')], nextCursor: null });
    await second;
    run.answers[0]!.resolve({ sessions: [s('old')], nextCursor: 5 });
    await first;
    expect(run.state().sessions.map((x) => x.id)).toEqual(['new']);
    expect(run.state()).toMatchObject({ status: 'ready', ended: true });
    expect(run.queries).toEqual([
      { limit: 100, cursor: null, search: 'ab' },
      { limit: 100, cursor: null, search: 'abc' },
    ]);
  });

  it('appends further pages, skipping sub-sessions and sessions already listed', async () => {
    const run = harness();
    const first = run.loader.load({ search: '', archived: true }, true);
    run.answers[0]!.resolve({ sessions: [s('a'), s('b'), s('child', 'a')], nextCursor: 40 });
    await first;
    const more = run.loader.load({ search: '', archived: true }, false);
    run.answers[1]!.resolve({ sessions: [s('b'), s('c')], nextCursor: null });
    await more;
    expect(run.queries[1]).toEqual({ limit: 100, cursor: 40, archived: true });
    expect(run.state().sessions.map((x) => x.id)).toEqual(['a', 'b', 'c']);
    expect(run.state().ended).toBe(true);
  });

  it('reports a failure, unless the load was left behind', async () => {
    const run = harness();
    const failing = run.loader.load({ search: '', archived: false }, true);
    run.answers[0]!.resolve(Promise.reject(new Error('offline')) as unknown as Page);
    await failing;
    expect(run.state().status).toBe('error');
    expect(run.errors).toEqual([new Error('offline')]);

    const left = run.loader.load({ search: '', archived: false }, true);
    run.loader.invalidate();
    run.answers[1]!.resolve({ sessions: [s('late')], nextCursor: null });
    await left;
    expect(run.state().sessions).toEqual([]);
  });
});
