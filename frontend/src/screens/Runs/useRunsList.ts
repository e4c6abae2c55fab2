import { useEffect, useRef, useState } from 'react';
import { useSearchParams } from 'react-router';
import { errorText } from '../../bridge/channel';
import type { JsonObject } from '../../bridge/commandArgs.generated';
import { queryRuns } from '../../bridge/commands';
import { readRunRows } from '../../core/recordShapes';
import type { RunRow } from '../../core/reproducePrompts';
import { showErrorToast } from '../../stores/toasts';
import {
  filtersActive,
  NO_FILTERS,
  PAGE_SIZE,
  readCursor,
  readFacets,
  readNotIndexed,
  runsQuery,
  type Cursor,
  type FacetCount,
  type RunFilters,
} from './runsQuery';

const SEARCH_DELAY_MS = 220;

interface ListState {
  /** The filters and scope the rows answer; the list is loading while they differ. */
  key: string;
  query: JsonObject;
  rows: RunRow[];
  statusFacets: FacetCount[];
  surfaceFacets: FacetCount[];
  next: Cursor | null;
  /** Why the query failed; a failed query is not an empty list. */
  error: string | null;
  /** Why the newest runs may be missing from an answered page. */
  notIndexed: string | null;
}

/** The runs list's filters, pages and open row; with a conversation id, only that conversation's runs. */
export function useRunsList(sessionId: string | undefined) {
  const [params, setParams] = useSearchParams();
  const runId = sessionId ? null : params.get('run');
  const [filters, setFilters] = useState<RunFilters>(NO_FILTERS);
  const [typed, setTyped] = useState('');
  const [list, setList] = useState<ListState>({
    key: '',
    query: {},
    rows: [],
    statusFacets: [],
    surfaceFacets: [],
    next: null,
    error: null,
    notIndexed: null,
  });
  const [attempt, setAttempt] = useState(0);
  const [openRun, setOpenRun] = useState<string | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  const sentinel = useRef<HTMLDivElement>(null);
  const generation = useRef(0);

  useEffect(() => {
    const timer = setTimeout(
      () => setFilters((current) => ({ ...current, search: typed.trim() })),
      SEARCH_DELAY_MS,
    );
    return () => clearTimeout(timer);
  }, [typed]);

  const listKey = JSON.stringify([filters, sessionId ?? null, runId, attempt]);
  useEffect(() => {
    const mine = ++generation.current;
    const query = runsQuery(filters, { sessionId, runId }, Date.now());
    queryRuns(query).then(
      (page) => {
        if (generation.current !== mine) return;
        const rows = readRunRows(page.rows);
        setList({
          key: listKey,
          query,
          rows,
          statusFacets: readFacets(page.facets?.status),
          surfaceFacets: readFacets(page.facets?.surface),
          next: readCursor((page as { next?: unknown }).next),
          error: null,
          notIndexed: readNotIndexed(page),
        });
        setOpenRun(rows.find((row) => row.runId === runId)?.runId ?? rows[0]?.runId ?? null);
      },
      (error: unknown) => {
        if (generation.current !== mine) return;
        setList((current) => ({
          ...current,
          key: listKey,
          query,
          next: null,
          error: errorText(error),
          notIndexed: null,
        }));
      },
    );
    // The key says what the filters and scope are made of.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [listKey]);

  const status = list.key !== listKey ? 'loading' : list.error !== null ? 'failed' : 'ready';
  const { next, query } = list;
  useEffect(() => {
    const element = sentinel.current;
    if (!element || status !== 'ready' || !next || loadingMore) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (!entries.some((entry) => entry.isIntersecting)) return;
        observer.disconnect();
        const mine = generation.current;
        setLoadingMore(true);
        void queryRuns({ ...query, beforeTs: next.ts, beforeRowid: next.rowid, limit: PAGE_SIZE })
          .then((page) => {
            if (generation.current !== mine) return;
            setList((current) => ({
              ...current,
              rows: [...current.rows, ...readRunRows(page.rows)],
              next: readCursor((page as { next?: unknown }).next),
            }));
          })
          .catch((error: unknown) => showErrorToast(errorText(error)))
          .finally(() => setLoadingMore(false));
      },
      { rootMargin: '300px' },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [status, next, query, loadingMore]);

  const active = filtersActive(filters, runId);
  const toggle = <K extends keyof RunFilters>(key: K, value: RunFilters[K]) =>
    setFilters((current) => ({ ...current, [key]: current[key] === value ? null : value }));
  const clear = () => {
    setTyped('');
    setFilters(NO_FILTERS);
    if (runId) setParams({}, { replace: true });
  };

  return {
    filters,
    setFilters,
    typed,
    setTyped,
    list,
    status,
    openRun,
    setOpenRun,
    loadingMore,
    sentinel,
    active,
    toggle,
    clear,
    retry: () => setAttempt((last) => last + 1),
  };
}
