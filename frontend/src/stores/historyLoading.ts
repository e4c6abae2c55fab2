// Opening a session: moving to its folder, loading its history, and finding turns that ended
// while no event said so.
import type { MessageRecord } from '../core/agentRecords';
import { emptyThread } from '../agent/threadBlocks';
import { agentModeFromHistory, historyIsRunning, threadFromHistory } from '../agent/threadHistory';
import { samePath } from '../core/normalizedPath';
import { CONNECTION_POLL_MS, type ConversationState } from './conversationState';
import type { ConversationDeps, TurnClient } from './conversationTypes';
import { mergeByRequest } from './pendingRequests';

export function createHistoryLoading(deps: ConversationDeps, state: ConversationState) {
  const { get, set, log } = deps;
  const { setRunning, stopRunning, folderOf, clientFor } = state;
  let opens = 0;

  /** Waits for a connect loop in progress, or starts one; answers whether it is now connected. */
  async function connected(): Promise<boolean> {
    if (get().status === 'ready') return true;
    if (get().status === 'connecting') {
      while (get().status === 'connecting') await deps.sleep(CONNECTION_POLL_MS);
      return get().status === 'ready';
    }
    return deps.connectRetry();
  }

  function applyHistory(id: string, messages: MessageRecord[]): void {
    const thread = threadFromHistory(messages, get().commands, deps.text);
    set({
      threads: { ...get().threads, [id]: thread },
      sessionAgents: { ...get().sessionAgents, [id]: agentModeFromHistory(messages) },
    });
  }

  async function historyOf(client: TurnClient, id: string): Promise<MessageRecord[]> {
    const messages = await client.getMessages(id);
    const catalogue = deps.catalogLoading();
    if (catalogue && get().commands.length === 0) await catalogue.catch(() => undefined);
    return messages;
  }

  function needsHistory(id: string): boolean {
    const thread = get().threads[id];
    return !thread?.loaded || thread.historyError !== undefined;
  }

  async function moveToSessionFolder(call: number, folder: string): Promise<boolean> {
    set({ switching: true });
    try {
      if (deps.mode.browserMode) {
        set({ webWorkspace: folder, workspace: folder });
      } else {
        try {
          await deps.backend.setWorkspace(folder, 'fail');
        } catch (error) {
          if (call === opens)
            set({
              error: `Could not open ${folder}, the folder this conversation works in (${deps.errorText(error)}). Its files will not open until that folder is reachable.`,
            });
          return false;
        }
        await deps.backend.kernelReset().catch(() => undefined);
      }
      const ok = await deps.connectRetry();
      return ok && call === opens;
    } finally {
      set({ switching: false });
    }
  }

  async function openSession(id: string): Promise<void> {
    const call = ++opens;
    set({ currentId: id });
    if (!deps.client()) return;
    const folder = folderOf(id);
    const workspace = get().workspace;
    if (folder && !(workspace && samePath(folder, workspace))) {
      if (!(await moveToSessionFolder(call, folder))) return;
    }
    const client = deps.client();
    if (!client) return;
    if (folder) deps.backend.markSession(id).catch(() => undefined);
    void Promise.all([client.listQuestions(), client.listPermissions()]).then(
      ([questions, permissions]) =>
        set({
          questions: mergeByRequest(get().questions, questions),
          permissions: mergeByRequest(get().permissions, permissions),
        }),
      () => undefined,
    );
    void reconcileRunning();
    if (!needsHistory(id)) return;
    if (!(await connected()) || get().currentId !== id || call !== opens) return;
    try {
      const messages = await historyOf(deps.client() ?? client, id);
      if (call !== opens) return;
      applyHistory(id, messages);
      if (historyIsRunning(messages, get().runtimeStartedAt)) setRunning(id, true);
    } catch (error) {
      if (get().currentId !== id) return;
      const message = deps.errorText(error);
      set({
        threads: {
          ...get().threads,
          [id]: {
            ...emptyThread(),
            historyError: message,
            blocks: [
              {
                kind: 'status-line',
                text: deps.text.loadFailed(message),
                tone: 'error',
                retry: true,
              },
            ],
          },
        },
      });
    }
  }

  async function loadHistory(id: string): Promise<void> {
    const client = clientFor(id);
    if (!client || !needsHistory(id)) return;
    try {
      const messages = await historyOf(client, id);
      applyHistory(id, messages);
      if (historyIsRunning(messages, get().runtimeStartedAt)) setRunning(id, true);
    } catch {
      // The focused pane's open reports failures; a side pane tries again on its next load.
    }
  }

  async function reconcileRunning(): Promise<void> {
    if (!deps.client()) return;
    await Promise.all(
      Object.keys(get().runningSessions).map(async (id) => {
        try {
          const messages = await clientFor(id)!.getMessages(id);
          const last = messages.at(-1);
          if (last?.role !== 'assistant' || last.completed === undefined) return;
          if (!get().runningSessions[id]) return;
          log(`reconcile: missed idle for ${id} — unlocking`);
          stopRunning(id);
          applyHistory(id, messages);
        } catch {
          // The next reconciliation tries again.
        }
      }),
    );
  }

  return { openSession, loadHistory, reconcileRunning };
}
