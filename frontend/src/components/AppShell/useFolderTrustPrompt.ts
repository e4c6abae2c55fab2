// Asks about the active workspace's own agent configuration whenever the workspace changes.
import { useEffect } from 'react';
import { folderAgentTrust, trustFolder } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { createFolderTrustPrompt } from '../../core/folderTrust';
import { i18n } from '../../i18n';
import { confirmAction } from '../../stores/confirm';
import { useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';

const promptFor = createFolderTrustPrompt({
  check: folderAgentTrust,
  ask: (programs) =>
    confirmAction({
      title: i18n.t('session:folderTrust.title'),
      body: i18n.t('session:folderTrust.body', { programs: programs.join('; ') }),
      confirmLabel: i18n.t('session:folderTrust.trust'),
    }),
  trust: trustFolder,
  showError: showErrorToast,
});

export function useFolderTrustPrompt(): void {
  const workspace = useSessionStore((state) => state.workspace);
  useEffect(() => {
    if (!workspace || !runMode.desktopApp) return;
    void promptFor(workspace);
  }, [workspace]);
}
