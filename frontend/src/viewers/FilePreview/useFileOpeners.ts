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
export function useFileOpeners(file: FileOpenersOptions) {
  const openInWindow = async () => {
    if (file.waiting) return;
    try {
      const directory = file.workspaceDirectory ?? (await absolutePath('.', file.root));
      const failure = await openViewerWindow(directory, file.path, file.title ?? file.filename);
      if (failure) showErrorToast(failure);
    } catch (error) {
      showErrorToast(errorText(error));
    }
  };
  const openExternally = () => {
    if (runMode.browserMode) {
      if (file.downloadUrl) window.open(file.downloadUrl, '_blank', 'noopener');
    } else void openPath(file.path, file.root).catch((error) => showErrorToast(errorText(error)));
  };
  const imageUrl = useCallback(
    (relative: string) =>
      file.detachedDirectory
        ? previewDetachedUrl(file.detachedDirectory, relative)
        : previewUrl(relative, file.root, file.workspaceDirectory),
    [file.detachedDirectory, file.root, file.workspaceDirectory],
  );
  return { openInWindow, openExternally, imageUrl };
}
