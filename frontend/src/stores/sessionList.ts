// The list of sessions: reading it from the server, renaming, moving, archiving and deleting.
import type { SessionSummary } from '../core/agentRecords';
import type { ConversationState } from './conversationState';
import type { ConversationDeps, TurnClient } from './conversationTypes';
import { without } from './sessionFields';

function newestFirst(sessions: SessionSummary[]): SessionSummary[] {
  const time = (session: SessionSummary) => session.updated ?? session.created ?? 0;
  return sessions.slice().sort((a, b) => time(b) - time(a));
}

/**
 * The sessions of every folder, each asked for by name; a folder that refuses (one not trusted, say)
 * lists none, and only when every folder refuses does the list fail.
 */
async function listEveryFolder(
  client: TurnClient,
  projectFolders: () => Promise<string[]>,
): Promise<SessionSummary[]> {
  const folders = [...new Set(await projectFolders())];
  if (folders.length === 0) return client.listSessions();
  const lists = await Promise.allSettled(folders.map((folder) => client.listSessions(folder)));
  const listed = lists.flatMap((list) => (list.status === 'fulfilled' ? [list.value] : []));
  if (listed.length === 0) throw (lists[0] as PromiseRejectedResult).reason;
  const seen = new Set<string>();
  return listed.flat().filter((session) => !seen.has(session.id) && !!seen.add(session.id));
}

export function createSessionList(deps: ConversationDeps, state: ConversationState) {
  const { get, set } = deps;
  const { clientFor, stopRunning } = state;
  let refreshes = 0;

  async function refreshSessions(): Promise<void> {
    const client = deps.client();
    if (!client) return;
    const call = ++refreshes;
    set({ sessionsStatus: 'loading' });
    try {
      const beside = get().runtimeKind === 'acp' ? (deps.besideClient?.() ?? null) : null;
      const [own, others] = await Promise.all([
        deps.projectFolders ? listEveryFolder(client, deps.projectFolders) : client.listSessions(),
        beside ? beside.listSessions() : Promise.resolve([]),
      ]);
      if (call !== refreshes || client !== deps.client()) return;
      const known = new Set(own.map((session) => session.id));
      const readOnly = others.filter((session) => !known.has(session.id));
      const sessions = [...own, ...readOnly];
      const sessionParents = { ...get().sessionParents };
      for (const session of sessions)
        if (session.parentId !== undefined) sessionParents[session.id] = session.parentId;
      set({
        sessions: newestFirst(sessions),
        sessionParents,
        readOnlySessions: Object.fromEntries(readOnly.map((session) => [session.id, true])),
        sessionsStatus: 'ready',
      });
    } catch {
      if (call === refreshes) set({ sessionsStatus: 'error' });
    }
  }

  function changeSession(id: string, change: (session: SessionSummary) => SessionSummary): void {
    set({
      sessions: get().sessions.map((session) => (session.id === id ? change(session) : session)),
    });
  }

  async function renameSession(id: string, title: string): Promise<boolean> {
    const client = clientFor(id);
    const trimmed = title.trim();
    const session = get().sessions.find((entry) => entry.id === id);
    if (!client || trimmed === '' || !session || session.title === trimmed) return false;
    try {
      await client.renameSession(id, trimmed);
    } catch (error) {
      set({ error: deps.errorText(error) });
      return false;
    }
    changeSession(id, (entry) => ({ ...entry, title: trimmed }));
    return true;
  }

  async function moveSessionToWorkspace(id: string, folder: string): Promise<boolean> {
    const client = clientFor(id);
    if (!client) return false;
    try {
      await client.moveSession(id, folder);
    } catch (error) {
      set({ error: deps.errorText(error) });
      return false;
    }
    changeSession(id, (entry) => ({ ...entry, directory: folder }));
    void refreshSessions();
    return true;
  }

  async function setSessionArchived(id: string, archived: boolean): Promise<boolean> {
    const client = clientFor(id);
    if (!client) return false;
    try {
      await client.setSessionArchived(id, archived);
    } catch (error) {
      set({ error: deps.errorText(error) });
      return false;
    }
    set({ sessions: get().sessions.filter((session) => session.id !== id) });
    if (!archived) void refreshSessions();
    return true;
  }

  async function deleteSession(id: string): Promise<void> {
    const client = clientFor(id);
    if (client) {
      try {
        await client.deleteSession(id);
      } catch (error) {
        set({ error: deps.errorText(error) });
      }
    }
    stopRunning(id);
    deps.onDeleted?.(id);
    const state = get();
    set({
      sessions: state.sessions.filter((session) => session.id !== id),
      threads: without(state.threads, id),
      sessionAgents: without(state.sessionAgents, id),
      panes: without(state.panes, id),
      currentId: state.currentId === id ? null : state.currentId,
    });
  }

  return {
    refreshSessions,
    renameSession,
    moveSessionToWorkspace,
    setSessionArchived,
    deleteSession,
  };
}
