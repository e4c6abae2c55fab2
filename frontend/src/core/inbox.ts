// The inbox: conversations waiting for the user's answer and those that finished unseen.
import type { SessionSummary } from './agentRecords';

export const FINISHED_LIMIT = 200;
const ROOT_STEPS = 10;

export interface InboxItem {
  sessionId: string;
  title: string;
  kind: 'waiting' | 'finished';
}

/** Non-empty texts only, each once (the first wins), at most the newest 200. */
export function cleanFinished(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  for (const id of value) {
    if (typeof id !== 'string' || id === '' || seen.has(id)) continue;
    seen.add(id);
    if (seen.size === FINISHED_LIMIT) break;
  }
  return [...seen];
}

export function readFinished(text: string | null): string[] {
  if (text === null) return [];
  try {
    return cleanFinished(JSON.parse(text));
  } catch {
    return [];
  }
}

export type ParentMap = Record<string, string>;

/** The listed sessions' parents, overridden by what the session store learned itself. */
export function parentMap(sessions: SessionSummary[], known: ParentMap): ParentMap {
  const parents: ParentMap = {};
  for (const session of sessions) if (session.parentId) parents[session.id] = session.parentId;
  return { ...parents, ...known };
}

export function rootOf(sessionId: string, parents: ParentMap): string {
  let id = sessionId;
  for (let step = 0; step < ROOT_STEPS; step++) {
    const parent = parents[id];
    if (!parent) break;
    id = parent;
  }
  return id;
}

/** Top-level sessions that were running and are no longer. */
export function newlyFinished(
  before: Record<string, unknown>,
  now: Record<string, unknown>,
  parents: ParentMap,
): string[] {
  return Object.keys(before).filter((id) => !(id in now) && !parents[id]);
}

export function inboxItems(input: {
  waitingSessionIds: string[];
  finished: string[];
  sessions: SessionSummary[];
  parents: ParentMap;
}): InboxItem[] {
  const topLevel = new Map(
    input.sessions.filter((session) => !session.parentId).map((session) => [session.id, session]),
  );
  const items: InboxItem[] = [];
  const listed = new Set<string>();
  const add = (sessionId: string, kind: InboxItem['kind']) => {
    const session = topLevel.get(sessionId);
    if (!session || listed.has(sessionId)) return;
    listed.add(sessionId);
    items.push({ sessionId, title: session.title, kind });
  };
  for (const id of input.waitingSessionIds) add(rootOf(id, input.parents), 'waiting');
  for (const id of input.finished) add(id, 'finished');
  return items;
}
