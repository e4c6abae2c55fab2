import type { ReactNode } from 'react';
import { artifactCategory, extensionOf } from '../../core/fileKinds';
import { previewLanguage, type FolderEntry, type HistoryTarget } from '../../core/filesBrowsing';
import type { RootScope } from '../../core/layoutTree';
import { FilePreview } from '../FilePreview/LazyFilePreview';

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
