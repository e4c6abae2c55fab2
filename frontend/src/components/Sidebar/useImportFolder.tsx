import { lazy, Suspense, useRef, useState } from 'react';
import { pickFolder, workspaceBase } from '../../bridge/commands';
import { isInsideFolder } from '../../core/sidebarModel';
import { projectEntry } from '../../hooks/useProjects';
import { useSessionStore } from '../../stores/session';
import type { Go } from '../../stores/shellActions';
import { newConversationInProject } from '../../stores/projectActions';

// Dialogs load when first asked for, not with the page's first script.
const ImportFolderDialog = lazy(() =>
  import('./ProjectDialogs').then((module) => ({ default: module.ImportFolderDialog })),
);

/** "Use an existing folder": in place without asking inside the base folder, else asks how. */
export function useImportFolder(go: Go, narrow: boolean) {
  const [asking, setAsking] = useState<string | null>(null);
  const busy = useRef(false);
  const [busyShown, setBusyShown] = useState(false);

  const run = async (path: string, mode: 'copy' | 'in-place') => {
    busy.current = true;
    setBusyShown(true);
    try {
      const project = projectEntry(await useSessionStore.getState().importProject(path, mode));
      setAsking(null);
      if (project) await newConversationInProject(go, narrow, project);
    } finally {
      busy.current = false;
      setBusyShown(false);
    }
  };

  const start = async () => {
    if (busy.current) return;
    busy.current = true;
    let path: string | null;
    let base: string | null;
    try {
      path = await pickFolder();
      base = path ? await workspaceBase() : null;
    } catch {
      path = null;
      base = null;
    } finally {
      busy.current = false;
    }
    if (!path) return;
    if (base && isInsideFolder(path, base)) await run(path, 'in-place');
    else setAsking(path);
  };

  const dialog = asking !== null && (
    <Suspense>
      <ImportFolderDialog
        folder={asking}
        busy={busyShown}
        onCancel={() => {
          if (!busy.current) setAsking(null);
        }}
        onChoose={(mode) => void run(asking, mode)}
      />
    </Suspense>
  );

  return { start, dialog };
}
