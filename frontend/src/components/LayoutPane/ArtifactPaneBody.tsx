import { lazy, Suspense } from 'react';
import type { ArtifactRef } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { FilePreview } from '../../viewers/FilePreview/LazyFilePreview';
import { requestPaneClose } from './paneClosers';

const NotebookEditor = lazy(() =>
  import('../../viewers/NotebookEditor/NotebookEditor').then((module) => ({
    default: module.NotebookEditor,
  })),
);

/** A file a conversation presented in a pane of its own: the file's preview in that conversation's folder. */
export function ArtifactPaneBody({
  leafId,
  sessionId,
  artifact,
}: {
  leafId: string;
  sessionId: string | null;
  artifact: ArtifactRef;
}) {
  const folder = useSessionStore(
    (state) => state.sessions.find((session) => session.id === sessionId)?.directory,
  );
  if (artifact.filename.toLowerCase().endsWith('.ipynb'))
    return (
      <Suspense>
        <NotebookEditor path={artifact.path} root={artifact.root ?? 'workspace'} compact />
      </Suspense>
    );
  return (
    <FilePreview
      key={`${artifact.root ?? ''}:${artifact.path}`}
      data={{
        variant: 'file',
        path: artifact.path,
        filename: artifact.filename,
        artifact: artifact.artifact,
        ...(artifact.root ? { root: artifact.root } : {}),
      }}
      {...(folder ? { workspaceDirectory: folder } : {})}
      onClose={() => requestPaneClose(leafId) || useLayoutStore.getState().closePane(leafId)}
      compactHeader
    />
  );
}
