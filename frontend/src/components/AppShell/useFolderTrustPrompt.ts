// Asks about the active workspace's own agent configuration whenever the workspace changes and
// whenever the agent server is reached anew: a relaunch withholds a configuration that changed
// since it was trusted, until the user trusts it again.
import { useEffect } from 'react';
import { runMode } from '../../bridge/runMode';
import { folderTrustGate } from '../../stores/folderTrustGate';
import { useSessionStore } from '../../stores/session';

export function useFolderTrustPrompt(): void {
  const workspace = useSessionStore((state) => state.workspace);
  const ready = useSessionStore((state) => state.status === 'ready');
  useEffect(() => {
    if (!workspace || !ready || !runMode.desktopApp) return;
    void folderTrustGate.admit(workspace);
  }, [workspace, ready]);
}
