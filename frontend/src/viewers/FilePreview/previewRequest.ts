import { previewKind, type FileData } from '../../core/fileKinds';
import type { LoadRequest } from './loadFile';

/** What a preview reads, and the key that changes when it reads another file or copy. */
export function previewRequest(
  data: FileData,
  workspaceDirectory: string | undefined,
  detachedDirectory: string | undefined,
): { request: LoadRequest; fileKey: string } {
  const { path, filename, content } = data;
  const root = data.root ?? null;
  return {
    request: {
      path,
      root,
      kind: previewKind(filename || path),
      content,
      workspaceDirectory,
      detachedDirectory,
    },
    fileKey: JSON.stringify([path, content, root, workspaceDirectory, detachedDirectory]),
  };
}
