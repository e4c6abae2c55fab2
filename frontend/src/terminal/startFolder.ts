// Where a terminal opened without a folder of its own starts: the active Screen's project, else
// the active workspace; never the application's start folder.
import { projectsNow } from '../hooks/useProjects';
import { selectActiveProjectId, useLayoutStore } from '../stores/layout';
import { useSessionStore } from '../stores/session';

export function activeTerminalFolder(): string | undefined {
  const projectId = selectActiveProjectId(useLayoutStore.getState());
  const project = projectsNow().find((entry) => entry.id === projectId);
  return project?.path ?? useSessionStore.getState().workspace ?? undefined;
}
