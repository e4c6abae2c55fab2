// Drafts and the folders they will work in: a conversation not sent yet remembers where its session
// will be created, and switching the workspace moves the runtime there before anything is sent.
import { normalizePath, samePath } from '../core/normalizedPath';
import { emptyThread } from '../agent/threadBlocks';
import {
  datedName,
  DRAFT_KEY,
  without,
  type StoreAccess,
  type WorkspaceBackend,
} from './sessionFields';

export const CHAT_FOLDER = '.tamsu-chats';
export const NO_RECONNECT_FOR_SESSION = 'Runtime did not reconnect before creating the session.';

export function isChatFolder(folder: string | null | undefined): boolean {
  if (!folder) return false;
  return normalizePath(folder).split('/').at(-1) === CHAT_FOLDER;
}

export function chatFolderOf(base: string): string {
  return `${normalizePath(base).replace(/\/$/, '')}/${CHAT_FOLDER}`;
}

export type WorkspaceTarget = { path: string; key?: string } | { dated: string; key?: string };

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

export interface DraftDeps extends StoreAccess {
  backend: WorkspaceBackend;
  mode: { desktop: boolean; browserMode: boolean };
  connectRetry: () => Promise<boolean>;
  refreshSessions: () => Promise<void>;
  loadCatalog: () => Promise<void>;
  errorText: (error: unknown) => string;
  now: () => Date;
  texts: { contextCleared: string };
}

const storedPath = (answer: unknown, asked: string) =>
  typeof answer === 'string' && answer !== '' ? answer : asked;

export function createDraftWorkspaces(deps: DraftDeps) {
  const { get, set, backend, mode } = deps;

  function setDraftFolder(key: string, folder: string | null): void {
    const current = get().draftWorkspaces;
    set({ draftWorkspaces: folder ? { ...current, [key]: folder } : without(current, key) });
  }

  function clearDraftView(key: string): void {
    const state = get();
    set({
      currentId: null,
      threads: without(state.threads, key),
      sessionAgents: without(state.sessionAgents, key),
      panes: without(state.panes, key),
    });
  }

  async function resetKernels(): Promise<void> {
    await backend.kernelReset().catch(() => undefined);
  }

  /** Makes `folder` (or a new dated folder) the runtime's workspace; answers where it landed. */
  async function moveRuntime(target: { path: string } | { dated: string }): Promise<string> {
    const folder =
      'dated' in target
        ? storedPath(await backend.newDatedWorkspace(target.dated), target.dated)
        : storedPath(await backend.setWorkspace(target.path), target.path);
    await resetKernels();
    return folder;
  }

  async function switchWorkspace(target: WorkspaceTarget): Promise<void> {
    const key = target.key ?? DRAFT_KEY;
    set({ switching: true });
    try {
      let folder: string | null;
      if (mode.browserMode) {
        folder = 'path' in target ? target.path : get().workspace;
        set({ webWorkspace: folder, workspace: folder });
      } else {
        folder = await moveRuntime(target);
      }
      set({
        currentId: null,
        sessionAgents: without(get().sessionAgents, DRAFT_KEY),
        panes: without(get().panes, DRAFT_KEY),
      });
      setDraftFolder(key, folder);
      await deps.connectRetry();
      await Promise.all([deps.refreshSessions(), deps.loadCatalog()]);
    } catch (error) {
      set({ error: deps.errorText(error) });
    } finally {
      set({ switching: false });
    }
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

  /**
   * Before a draft's first turn on the desktop: the runtime moves to the draft's folder (or a new
   * dated one) so that the session is filed with the files it will create. Throws when it could
   * not.
   */
  async function enterDraftFolder(key: string): Promise<void> {
    if (!mode.desktop) return;
    const wanted = get().draftWorkspaces[key];
    const workspace = get().workspace;
    set({ switching: true });
    let folder: string | null = null;
    try {
      if (!wanted) folder = await moveRuntime({ dated: datedName(deps.now()) });
      else if (!workspace || !samePath(wanted, workspace))
        folder = await moveRuntime({ path: wanted });
      await deps.connectRetry();
    } finally {
      set({ switching: false });
    }
    const state = get();
    if (state.status !== 'ready') throw new Error(NO_RECONNECT_FOR_SESSION);
    if (folder !== null && !(state.workspace && samePath(state.workspace, folder)))
      throw new Error(
        `The runtime is working in ${state.workspace ?? 'no folder'}, not ${folder}, so this conversation would be filed apart from the files it creates. Try again.`,
      );
  }

  return { ops, enterDraftFolder };
}
