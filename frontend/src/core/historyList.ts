// The History screen's list: pages of 100 sessions, where only the newest load may answer.
import type { SessionSummary } from './agentRecords';

export const HISTORY_PAGE = 100;

export interface HistoryQuery {
  limit: number;
  cursor: number | null;
  search?: string;
  archived?: boolean;
}

export interface HistoryState {
  sessions: SessionSummary[];
  status: 'idle' | 'loading' | 'ready' | 'error';
  cursor: number | null;
  ended: boolean;
}

export const emptyHistory = (): HistoryState => ({
  sessions: [],
  status: 'idle',
  cursor: null,
  ended: false,
});

export interface HistoryLoaderDeps {
  query: (
    query: HistoryQuery,
  ) => Promise<{ sessions: SessionSummary[]; nextCursor: number | null }>;
  get: () => HistoryState;
  set: (state: HistoryState) => void;
  onError: (error: unknown) => void;
}

export function createHistoryLoader(deps: HistoryLoaderDeps) {
  let sequence = 0;
  return {
    /** A fresh load replaces the list; otherwise the next page is appended. */
    async load(filter: { search: string; archived: boolean }, fresh: boolean): Promise<void> {
      const mine = ++sequence;
      const before = fresh ? emptyHistory() : deps.get();
      deps.set({ ...before, status: 'loading' });
      const query: HistoryQuery = { limit: HISTORY_PAGE, cursor: before.cursor };
      if (filter.search) query.search = filter.search;
      if (filter.archived) query.archived = true;
      try {
        const page = await deps.query(query);
        if (mine !== sequence) return;
        const listed = new Set(before.sessions.map((session) => session.id));
        const added = page.sessions.filter(
          (session) => !session.parentId && !listed.has(session.id),
        );
        deps.set({
          sessions: [...before.sessions, ...added],
          status: 'ready',
          cursor: page.nextCursor,
          ended: page.nextCursor === null,
        });
      } catch (error) {
        if (mine !== sequence) return;
        deps.set({ ...before, status: 'error' });
        deps.onError(error);
      }
    },
    /** Leaving the screen or going idle: whatever is still on its way is dropped. */
    invalidate(): void {
      sequence++;
    },
  };
}
