import { useCallback } from 'react';
import { errorText } from '../../bridge/channel';
import { absolutePath, openPath, previewDetachedUrl, previewUrl } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { openViewerWindow } from '../../bridge/viewerWindow';
import type { RootScope } from '../../core/layoutTree';
import { showErrorToast } from '../../stores/toasts';

interface FileOpenersOptions {
  path: string;
  filename: string;
  root: RootScope | null;
  title?: string;
  workspaceDirectory?: string;
  detachedDirectory?: string;
  downloadUrl: string | null;
  waiting: boolean;
}

/** Where the file goes beyond the preview: a window of its own, the system, and its images' URLs. */
export function useFileOpeners({
  path,
  filename,
  root,
  title,
  workspaceDirectory,
  detachedDirectory,
  downloadUrl,
  waiting,
}: FileOpenersOptions) {
  const openInWindow = async () => {
    if (waiting) return;
    try {
      const directory = workspaceDirectory ?? (await absolutePath('.', root));
      const failure = await openViewerWindow(directory, path, title ?? filename);
      if (failure) showErrorToast(failure);
    } catch (error) {
      showErrorToast(errorText(error));
    }
  };
  const openExternally = () => {
    if (runMode.browserMode) {
      if (downloadUrl) window.open(downloadUrl, '_blank', 'noopener');
    } else void openPath(path, root).catch((error) => showErrorToast(errorText(error)));
  };
  const imageUrl = useCallback(
    (relative: string) =>
      detachedDirectory
        ? previewDetachedUrl(detachedDirectory, relative)
        : previewUrl(relative, root, workspaceDirectory),
    [detachedDirectory, root, workspaceDirectory],
  );
  return { openInWindow, openExternally, imageUrl };
}
