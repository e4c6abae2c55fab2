// What the palettes, the sidebar and the home screen do to start work; one place so they agree.
import { runMode } from '../bridge/runMode';
import { useLayoutStore } from './layout';
import { useSessionStore } from './session';

export type Go = (path: string) => void;

export const draftKeyOf = (leafId: string | null) => (leafId ? `draft:${leafId}` : 'draft');

/**
 * A fresh, empty conversation: on the desktop in the wide layout on a new Screen of the given
 * (else the active) project, elsewhere in the focused pane. Answers the new pane's draft key.
 */
export function newConversation(go: Go, narrow: boolean, projectId?: string): string {
  const layout = useLayoutStore.getState();
  if (runMode.desktopApp && !narrow) layout.openInNewGroup(null, projectId);
  else if (!useLayoutStore.getState().tree) layout.reset(null);
  useSessionStore.getState().startDraft();
  const key = draftKeyOf(useLayoutStore.getState().focusedLeafId);
  go('/live');
  return key;
}

/** A new conversation that starts at once with the given prompt, shown once it has a session. */
export async function startWithPrompt(go: Go, narrow: boolean, prompt: string): Promise<void> {
  const key = newConversation(go, narrow);
  const leafId = useLayoutStore.getState().focusedLeafId;
  const sessionId = await useSessionStore.getState().sendPrompt(prompt, undefined, key);
  if (!sessionId) return;
  if (leafId) useLayoutStore.getState().bindSession(leafId, sessionId);
  go(`/live/${sessionId}`);
}
