// The session store's operations on listed conversations, as the sidebar and the History screen
// call them.
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import type { Go } from '../AppShell/shellActions';

interface SessionOps {
  renameSession?: (id: string, title: string) => Promise<boolean>;
  moveSessionToWorkspace?: (id: string, folder: string) => Promise<boolean>;
  setSessionArchived?: (id: string, archived: boolean) => Promise<boolean>;
  deleteSession?: (id: string) => Promise<void>;
  openSession?: (id: string) => Promise<void>;
  startDraftInWorkspace?: (folder: string, key?: string) => Promise<void> | void;
}

const ops = () => useSessionStore.getState() as unknown as SessionOps;

export const renameSession = async (id: string, title: string) =>
  (await ops().renameSession?.(id, title)) ?? false;
export const moveSessionToWorkspace = async (id: string, folder: string) =>
  (await ops().moveSessionToWorkspace?.(id, folder)) ?? false;
export const setSessionArchived = async (id: string, archived: boolean) =>
  (await ops().setSessionArchived?.(id, archived)) ?? false;
export const deleteSession = async (id: string) => {
  await ops().deleteSession?.(id);
};
export const startDraftInWorkspace = async (folder: string, key: string) => {
  await ops().startDraftInWorkspace?.(folder, key);
};

/**
 * Shows a conversation: on the desktop in the wide layout in the focused pane as a passing tab
 * (or, with a modifier held, in a new pane to the right); elsewhere the route alone shows it.
 */
export function openConversation(
  go: Go,
  sessionId: string,
  options: { wide: boolean; newPane?: boolean; projectId?: string },
) {
  const layout = useLayoutStore.getState();
  if (options.wide) {
    if (options.newPane && layout.tree) layout.split('row', sessionId);
    else layout.openSessionEphemeral(sessionId, options.projectId);
  }
  void ops().openSession?.(sessionId);
  go(`/live/${sessionId}`);
}
