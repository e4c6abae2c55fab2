// The session store's operations on listed conversations, as the sidebar and the History screen
// call them.
import { useLayoutStore } from './layout';
import { useSessionStore } from './session';
import type { Go } from './shellActions';

const store = () => useSessionStore.getState();

export const renameSession = (id: string, title: string) => store().renameSession(id, title);
export const moveSessionToWorkspace = (id: string, folder: string) =>
  store().moveSessionToWorkspace(id, folder);
export const setSessionArchived = (id: string, archived: boolean) =>
  store().setSessionArchived(id, archived);
export const deleteSession = (id: string) => store().deleteSession(id);
export const startDraftInWorkspace = (folder: string, key: string) =>
  store().startDraftInWorkspace(folder, key);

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
  void store().openSession(sessionId);
  go(`/live/${sessionId}`);
}
