// Moving the agent's runtime to the folder a draft will work in: the workspace switch, and the
// move before a draft's first turn, which must land where the draft's files will be.
import { samePath } from '../core/normalizedPath';
import {
  datedName,
  DRAFT_KEY,
  without,
  type StoreAccess,
  type WorkspaceBackend,
} from './sessionFields';

export const NO_RECONNECT_FOR_SESSION = 'Runtime did not reconnect before creating the session.';

export type WorkspaceTarget = { path: string; key?: string } | { dated: string; key?: string };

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

export function createRuntimeMoves(deps: DraftDeps) {
  const { get, set, backend, mode } = deps;

  function setDraftFolder(key: string, folder: string | null): void {
    const current = get().draftWorkspaces;
    set({ draftWorkspaces: folder ? { ...current, [key]: folder } : without(current, key) });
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

  return { setDraftFolder, switchWorkspace, enterDraftFolder };
}
