// The agent server's sessions: listing, creating, archiving, renaming, moving and deleting them.
import { asList, asObject, asText, objectOrEmpty } from '../core/jsonShape';
import { segment, type AgentServerHttp } from './agentServerHttp';
import { sessionSummary, type SessionSummary } from '../core/agentRecords';

export interface SessionQuery {
  limit?: number;
  cursor?: number | null;
  search?: string;
  archived?: boolean;
  /** The folder whose sessions to list, named in the request; the server's own when left out. */
  directory?: string;
}

export interface SessionPage {
  sessions: SessionSummary[];
  nextCursor: number | null;
}

const MAX_SESSION_PAGES = 5;
const MIN_SESSION_PAGE = 50;

export type SessionCalls = ReturnType<typeof sessionCalls>;

export function sessionCalls(http: AgentServerHttp) {
  const calls = {
    async createSession(title?: string): Promise<string> {
      const answer = await http.request('POST', '/session', {
        body: title !== undefined ? { title } : {},
        folder: true,
        failure: 'Failed to create session',
      });
      return asText(asObject(answer)?.id) ?? '';
    },

    async forkSession(sessionId: string, messageID?: string): Promise<string> {
      const answer = await http.request('POST', `/session/${segment(sessionId)}/fork`, {
        body: messageID !== undefined ? { messageID } : {},
        folder: true,
        failure: 'Failed to fork session',
      });
      return asText(asObject(answer)?.id) ?? '';
    },

    async listSessions(directory?: string): Promise<SessionSummary[]> {
      const query = { limit: 200, ...(directory !== undefined ? { directory } : {}) };
      return (await calls.querySessions(query)).sessions.slice(0, 200);
    },

    async querySessions(options: SessionQuery = {}): Promise<SessionPage> {
      const limit = options.limit ?? 200;
      const collected: SessionSummary[] = [];
      const seen = new Set<string>();
      let cursor = options.cursor ?? null;
      for (let page = 0; page < MAX_SESSION_PAGES; page++) {
        const raw = await calls.rawSessionPage({
          limit: Math.max(limit, MIN_SESSION_PAGE),
          cursor,
          search: options.search,
          ...(options.directory !== undefined ? { directory: options.directory } : {}),
        });
        let added = 0;
        for (const session of raw.sessions) {
          if (seen.has(session.id)) continue;
          seen.add(session.id);
          added++;
          if (options.archived || session.archived === undefined) collected.push(session);
        }
        cursor = raw.nextCursor;
        if (cursor === null || collected.length >= limit || added === 0) break;
      }
      return { sessions: collected, nextCursor: cursor };
    },

    async rawSessionPage(options: SessionQuery = {}): Promise<SessionPage> {
      const limit = options.limit ?? 200;
      const query = new URLSearchParams({ limit: String(limit) });
      if (options.cursor !== undefined && options.cursor !== null)
        query.set('cursor', String(options.cursor));
      if (options.search) query.set('search', options.search);
      if (options.directory !== undefined) query.set('directory', options.directory);
      const failure = 'Failed to list sessions';
      let answer: unknown;
      try {
        answer = await http.request('GET', `/experimental/session?${query.toString()}`, {
          failure,
        });
      } catch {
        if (options.cursor !== undefined && options.cursor !== null)
          return { sessions: [], nextCursor: null };
        const folder =
          options.directory !== undefined
            ? `?directory=${encodeURIComponent(options.directory)}`
            : '';
        const whole = await http.request('GET', `/session${folder}`, { failure });
        return { sessions: summaries(whole), nextCursor: null };
      }
      const sessions = summaries(answer);
      const last = sessions.at(-1);
      const nextCursor =
        sessions.length < limit || last?.updated === undefined ? null : last.updated + 1;
      return { sessions, nextCursor };
    },

    async setSessionArchived(sessionId: string, archived: boolean): Promise<void> {
      const path = `/session/${segment(sessionId)}`;
      const session = await http.request('GET', path, {
        failure: 'Failed to read the session',
      });
      const metadata = { ...objectOrEmpty(asObject(session)?.metadata) };
      const own = { ...objectOrEmpty(metadata.ruvo) };
      if (archived) own.archived = Date.now();
      else delete own.archived;
      if (Object.keys(own).length > 0) metadata.ruvo = own;
      else delete metadata.ruvo;
      await http.request('PATCH', path, {
        body: { metadata },
        failure: 'Failed to archive the session',
      });
    },

    async renameSession(sessionId: string, title: string): Promise<void> {
      await http.request('PATCH', `/session/${segment(sessionId)}`, {
        body: { title },
        failure: 'Failed to rename session',
      });
    },

    async moveSession(sessionId: string, directory: string): Promise<void> {
      await http.request('POST', '/experimental/control-plane/move-session', {
        body: { sessionID: sessionId, destination: { directory }, moveChanges: false },
        failure: 'Failed to move session',
      });
    },

    async deleteSession(sessionId: string): Promise<void> {
      await http.request('DELETE', `/session/${segment(sessionId)}`, {
        failure: 'Failed to delete session',
      });
    },
  };
  return calls;
}

function summaries(answer: unknown): SessionSummary[] {
  return (asList(answer) ?? []).flatMap((raw) => {
    const session = sessionSummary(raw);
    return session ? [session] : [];
  });
}
