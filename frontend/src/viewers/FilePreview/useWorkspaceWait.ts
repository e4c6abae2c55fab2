import { runMode } from '../../bridge/runMode';
import type { FileData } from '../../core/fileKinds';
import { samePath } from '../../core/normalizedPath';
import { useSessionStore } from '../../stores/session';

/** Whether the file's workspace is not the active one yet: its content waits for the switch. */
export function useWorkspaceWait(
  root: FileData['root'] | null,
  workspaceDirectory: string | undefined,
  detachedDirectory: string | undefined,
): boolean {
  const activeWorkspace = useSessionStore((state) => state.workspace);
  return (
    !runMode.browserMode &&
    !detachedDirectory &&
    root !== 'base' &&
    !!workspaceDirectory &&
    !!activeWorkspace &&
    !samePath(workspaceDirectory, activeWorkspace)
  );
}
