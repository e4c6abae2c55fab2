// Where a terminal opened without a folder of its own starts: the active Screen's project, else
// the active workspace; never the application's start folder.
import { selectActiveProjectId, useLayoutStore } from '../stores/layout';
import { useSessionStore } from '../stores/session';
import { paneDraftKey } from '../stores/sessionFields';
import type { SplitStores } from '../terminal/split';
import { projectsNow } from './useProjects';

export function activeTerminalFolder(): string | undefined {
  const projectId = selectActiveProjectId(useLayoutStore.getState());
  const project = projectsNow().find((entry) => entry.id === projectId);
  return project?.path ?? useSessionStore.getState().workspace ?? undefined;
}

/** The live stores a split beside a terminal changes. */
export function terminalSplitStores(): SplitStores {
  return {
    layout: useLayoutStore.getState(),
    aimPaneDraft: (paneId, folder) =>
      useSessionStore.getState().aimDraft(paneDraftKey(paneId), folder),
    startFolder: activeTerminalFolder(),
  };
}
