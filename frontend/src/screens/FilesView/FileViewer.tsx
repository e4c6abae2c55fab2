import { lazy, Suspense, type ReactNode } from 'react';
import { artifactCategory, extensionOf } from '../../core/fileKinds';
import { previewLanguage, type FolderEntry, type HistoryTarget } from '../../core/filesBrowsing';
import type { RootScope } from '../../core/layoutTree';
import { FilePreview } from '../../viewers/FilePreview/LazyFilePreview';

const NotebookEditor = lazy(() =>
  import('../../viewers/NotebookEditor/NotebookEditor').then((module) => ({
    default: module.NotebookEditor,
  })),
);

/** The preview of one entry of a files list. */
export function FileViewer({
  entry,
  root,
  onClose,
  controls,
  archived = false,
  history,
}: {
  entry: FolderEntry;
  root: RootScope;
  onClose?: () => void;
  controls?: ReactNode;
  archived?: boolean;
  history?: HistoryTarget | null;
}) {
  // A saved version of a notebook is its text as it was; the notebook itself opens to work in.
  if (!archived && extensionOf(entry.name) === 'ipynb')
    return (
      <Suspense>
        <NotebookEditor
          key={`${root}:${entry.path}`}
          path={entry.path}
          root={root}
          controls={controls}
          {...(onClose ? { onClose } : {})}
        />
      </Suspense>
    );
  const language = previewLanguage(entry.name);
  return (
    <FilePreview
      key={`${root}:${entry.path}:${archived}`}
      data={{
        variant: 'file',
        path: entry.path,
        filename: entry.name,
        artifact: artifactCategory(extensionOf(entry.name)),
        root,
        ...(language !== undefined ? { language } : {}),
      }}
      archived={archived}
      {...(history !== undefined ? { history } : {})}
      {...(onClose ? { onClose } : {})}
      controls={controls}
    />
  );
}
