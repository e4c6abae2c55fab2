import { describe, expect, it } from 'vitest';
import {
  facetCount,
  filtersActive,
  NO_FILTERS,
  readCursor,
  remoteFacets,
  runsQuery,
} from './runsQuery';

const NOW = 1_700_000_000_000;

describe('the runs query', () => {
  it.each([
    ['no filter', NO_FILTERS, {}, { limit: 50 }],
    [
      'every filter of the screen',
      { search: 'fit', status: 'failed', surface: 'hpc', since: '7d' },
      { runId: 'r-9' },
      {
        limit: 50,
        runId: 'r-9',
        search: 'fit',
        status: 'failed',
        surface: 'hpc',
        sinceTs: 1_700_000_000 - 604_800,
      },
    ],
    [
      "a conversation's panel",
      { ...NO_FILTERS, since: '24h' },
      { sessionId: 'ses_1' },
      { limit: 50, sessionId: 'ses_1', sinceTs: 1_700_000_000 - 86_400 },
    ],
  ] as const)('with %s', (_, filters, scope, query) => {
    expect(runsQuery(filters, scope, NOW)).toEqual(query);
  });

  it('counts a route-given run as a filter, so Clear can remove it', () => {
    expect(filtersActive(NO_FILTERS, null)).toBe(false);
    expect(filtersActive(NO_FILTERS, 'r-1')).toBe(true);
  });

  it('reads the facets of a filtered answer, missing statuses as 0', () => {
    // With "failed" chosen the index still counts every status over the other filters.
    const statuses = [{ value: 'failed', count: 4 }];
    expect(facetCount(statuses, 'ok')).toBe(0);
    expect(facetCount(statuses, 'failed')).toBe(4);
    const surfaces = [
      { value: 'local', count: 9 },
      { value: '', count: 1 },
      { value: 'ssh', count: 2 },
    ];
    expect(remoteFacets(surfaces)).toEqual([{ value: 'ssh', count: 2 }]);
  });

  it('pages on only with a whole cursor', () => {
    expect(readCursor({ ts: 5, rowid: 7 })).toEqual({ ts: 5, rowid: 7 });
    expect(readCursor(null)).toBeNull();
    expect(readCursor({ ts: 5 })).toBeNull();
  });
});
