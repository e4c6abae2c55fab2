import { runMode } from '../bridge/runMode';
import type { ProjectEntry } from '../core/sidebarModel';
import { confirmAction } from './confirm';
import { useLayoutStore } from './layout';
import { useSessionStore } from './session';
import { draftKeyOf, type Go } from './shellActions';
import { startDraftInWorkspace } from './sessionActions';
import { i18n } from '../i18n';

/** A new conversation aimed at the project's folder, on a new Screen where there are Screens. */
export async function newConversationInProject(go: Go, narrow: boolean, project: ProjectEntry) {
  const layout = useLayoutStore.getState();
  if (runMode.desktopApp && !narrow) layout.openInNewGroup(null, project.id);
  await startDraftInWorkspace(project.path, draftKeyOf(useLayoutStore.getState().focusedLeafId));
  go('/live');
}

export async function removeProject(project: ProjectEntry) {
  const body =
    project.importMode === 'copy'
      ? i18n.t('nav:projectList.remove.bodyCopy')
      : i18n.t('nav:projectList.remove.body');
  const confirmed = await confirmAction({
    title: i18n.t('nav:projectList.remove.title', { name: project.name }),
    body,
    confirmLabel: i18n.t('nav:projectList.remove.confirm'),
  });
  if (confirmed) await useSessionStore.getState().deleteProject(project.id);
}
