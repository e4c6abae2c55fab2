// What every part of the conversations shares: the interrupted sessions, when each session was
// last heard from, the sending and running flags, and which client serves a session.
import { emptyThread, type Thread } from '../agent/threadBlocks';
import { samePath } from '../core/normalizedPath';
import type { ConversationDeps, TurnClient } from './conversationTypes';
import { without, type Flags } from './sessionFields';

export const CONNECTION_POLL_MS = 100;
export const ROOT_STEPS = 10;

function anyFlag(flags: Flags): boolean {
  return Object.keys(flags).length > 0;
}

export type ConversationState = ReturnType<typeof createConversationState>;

export function createConversationState(deps: ConversationDeps) {
  const { get, set } = deps;
  const interrupted = new Set<string>();
  /** Each session's latest event, by a page-wide count: tells whether a turn started streaming. */
  const lastEvent = new Map<string, number>();
  /** When each session's prompt went out, until its first token is logged. */
  const sentAt = new Map<string, number>();

  function updateThread(key: string, change: (thread: Thread) => Thread): void {
    const threads = get().threads;
    const thread = threads[key] ?? emptyThread();
    const changed = change(thread);
    if (changed !== thread || !(key in threads)) set({ threads: { ...threads, [key]: changed } });
  }

  function setSending(key: string, on: boolean): void {
    const current = get().sendingSessions;
    const sendingSessions = on ? { ...current, [key]: true as const } : without(current, key);
    set({ sendingSessions, sending: anyFlag(sendingSessions) });
  }

  function setRunning(sessionId: string, on: boolean): void {
    const current = get().runningSessions;
    if (on === sessionId in current) return;
    set({
      runningSessions: on ? { ...current, [sessionId]: true } : without(current, sessionId),
    });
  }

  function stopRunning(sessionId: string): void {
    setRunning(sessionId, false);
    const { shellTurns, stepCounts } = get();
    set({ shellTurns: without(shellTurns, sessionId), stepCounts: without(stepCounts, sessionId) });
  }

  const folderOf = (sessionId: string) =>
    get().sessions.find((session) => session.id === sessionId)?.directory;

  /** Sub-agents run in their parent's folder: the root session decides which client serves. */
  function rootOf(sessionId: string): string {
    let root = sessionId;
    for (let step = 0; step < ROOT_STEPS; step++) {
      const parent = get().sessionParents[root];
      if (parent === undefined) break;
      root = parent;
    }
    return root;
  }

  function clientFor(sessionId: string): TurnClient | null {
    const main = deps.client();
    if (!main) return null;
    const root = rootOf(sessionId);
    if (get().readOnlySessions[root]) return deps.besideClient?.() ?? main;
    const folder = folderOf(root);
    const workspace = get().workspace;
    if (folder && !(workspace && samePath(folder, workspace)))
      return deps.streamClient?.(folder) ?? main;
    return main;
  }

  return {
    interrupted,
    lastEvent,
    sentAt,
    updateThread,
    setSending,
    setRunning,
    stopRunning,
    folderOf,
    rootOf,
    clientFor,
  };
}
