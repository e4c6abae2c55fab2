// The filters of a runs list and the query they make.
import type { JsonObject } from '../../bridge/commandArgs.generated';
import { sinceTs, type SinceWindow } from '../../core/runsFormat';
import { isObject } from '../../core/jsonShape';

export const PAGE_SIZE = 50;

export interface RunFilters {
  search: string;
  status: 'ok' | 'failed' | null;
  surface: string | null;
  since: SinceWindow | null;
}

export const NO_FILTERS: RunFilters = { search: '', status: null, surface: null, since: null };

export const filtersActive = (filters: RunFilters, runId: string | null) =>
  !!(filters.search || filters.status || filters.surface || filters.since || runId);

export function runsQuery(
  filters: RunFilters,
  scope: { sessionId?: string | undefined; runId?: string | null },
  nowMs: number,
): JsonObject {
  const query: JsonObject = { limit: PAGE_SIZE };
  if (scope.sessionId) query.sessionId = scope.sessionId;
  if (scope.runId) query.runId = scope.runId;
  if (filters.search) query.search = filters.search;
  if (filters.status) query.status = filters.status;
  if (filters.surface) query.surface = filters.surface;
  if (filters.since) query.sinceTs = sinceTs(filters.since, nowMs);
  return query;
}

export interface FacetCount {
  value: string;
  count: number;
}

export function readFacets(list: unknown): FacetCount[] {
  if (!Array.isArray(list)) return [];
  return list.flatMap((entry: unknown) => {
    if (!isObject(entry)) return [];
    const { value, count } = entry as { value?: unknown; count?: unknown };
    return typeof value === 'string' && typeof count === 'number' ? [{ value, count }] : [];
  });
}

export const facetCount = (facets: FacetCount[], value: string) =>
  facets.find((facet) => facet.value === value)?.count ?? 0;

/** Surface chips: every surface but the local one. */
export const remoteFacets = (facets: FacetCount[]) =>
  facets.filter((facet) => facet.value !== '' && facet.value !== 'local');

export interface Cursor {
  ts: number;
  rowid: number;
}

export function readCursor(value: unknown): Cursor | null {
  if (!isObject(value)) return null;
  const { ts, rowid } = value as { ts?: unknown; rowid?: unknown };
  return typeof ts === 'number' && typeof rowid === 'number' ? { ts, rowid } : null;
}

/** The reason a page gives when the index could not take in the newest runs, else null. */
export function readNotIndexed(page: unknown): string | null {
  if (!isObject(page)) return null;
  const { notIndexed } = page as { notIndexed?: unknown };
  return typeof notIndexed === 'string' && notIndexed !== '' ? notIndexed : null;
}
