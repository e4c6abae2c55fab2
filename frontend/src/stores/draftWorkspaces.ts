// Drafts and the folders they will work in: a conversation not sent yet remembers where its session
// will be created, and switching the workspace moves the runtime there before anything is sent.
import { normalizePath, samePath } from '../core/normalizedPath';
import { emptyThread } from '../agent/threadBlocks';
import { createRuntimeMoves, type DraftDeps, type WorkspaceTarget } from './runtimeMoves';
import { datedName, DRAFT_KEY, without } from './sessionFields';

export const CHAT_FOLDER = '.tamsu-chats';

export function isChatFolder(folder: string | null | undefined): boolean {
  if (!folder) return false;
  return normalizePath(folder).split('/').at(-1) === CHAT_FOLDER;
}

export function chatFolderOf(base: string): string {
  return `${normalizePath(base).replace(/\/$/, '')}/${CHAT_FOLDER}`;
}

export interface DraftOps {
  startDraft: () => void;
  resetDraftView: () => void;
  startDraftInCurrentWorkspace: (key?: string) => void;
  startDraftInWorkspace: (folder: string, key?: string) => Promise<void>;
  ensureDraftWorkspace: (key?: string) => Promise<void>;
  setDraftChat: (chat: boolean, key?: string) => Promise<void>;
  aimDraft: (key: string, folder: string | null) => void;
  switchWorkspace: (target: WorkspaceTarget) => Promise<void>;
}

export function createDraftWorkspaces(deps: DraftDeps) {
  const { get, set, backend, mode } = deps;
  const { setDraftFolder, switchWorkspace, enterDraftFolder } = createRuntimeMoves(deps);

  function clearDraftView(key: string): void {
    const state = get();
    set({
      currentId: null,
      threads: without(state.threads, key),
      sessionAgents: without(state.sessionAgents, key),
      panes: without(state.panes, key),
    });
  }

  async function startDraftInWorkspace(folder: string, key = DRAFT_KEY): Promise<void> {
    const workspace = get().workspace;
    if (workspace && samePath(folder, workspace)) {
      clearDraftView(key);
      setDraftFolder(key, folder);
      return;
    }
    await switchWorkspace({ path: folder, key });
  }

  const ops: DraftOps = {
    startDraft: () => {
      clearDraftView(DRAFT_KEY);
      setDraftFolder(DRAFT_KEY, null);
    },
    resetDraftView: () => clearDraftView(DRAFT_KEY),
    startDraftInCurrentWorkspace: (key = DRAFT_KEY) => {
      const state = get();
      set({
        currentId: null,
        threads: {
          ...state.threads,
          [key]: {
            ...emptyThread(),
            loaded: true,
            blocks: [
              {
                kind: 'status-line',
                text: deps.texts.contextCleared,
                tone: 'review',
                divider: true,
              },
            ],
          },
        },
        sessionAgents: without(state.sessionAgents, key),
        panes: without(state.panes, key),
      });
      setDraftFolder(key, state.workspace);
    },
    startDraftInWorkspace,
    ensureDraftWorkspace: async (key = DRAFT_KEY) => {
      const state = get();
      if (!mode.desktop || state.currentId !== null || state.draftWorkspaces[key]) return;
      await switchWorkspace({ dated: datedName(deps.now()), key });
    },
    setDraftChat: async (chat, key = DRAFT_KEY) => {
      try {
        if (mode.browserMode) {
          const who = await backend.whoami();
          const folder = chat ? who?.chat_directory : who?.directory;
          if (folder) await startDraftInWorkspace(folder, key);
          return;
        }
        if (!chat) {
          setDraftFolder(key, null);
          return;
        }
        const base = await backend.workspaceBase();
        if (base) await startDraftInWorkspace(chatFolderOf(base), key);
      } catch (error) {
        set({ error: deps.errorText(error) });
      }
    },
    aimDraft: (key, folder) => setDraftFolder(key, folder),
    switchWorkspace,
  };

  return { ops, enterDraftFolder };
}
