import type { LeafNode, PaneContent } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import { FilePreview } from '../../viewers/FilePreview/LazyFilePreview';
import { requestPaneClose } from './paneClosers';
import { FilesView } from '../../screens/FilesView/FilesView';

/** The body of a files pane or an editor pane of a screen. */
export function DocumentPaneBody({
  leaf,
  content,
}: {
  leaf: LeafNode;
  content: Extract<PaneContent, { kind: 'files' | 'editor' }>;
}) {
  const layout = useLayoutStore.getState;
  if (content.kind === 'files')
    return (
      <FilesView
        onOpenFile={(entry) =>
          layout().showDocumentPane(
            entry.name.toLowerCase().endsWith('.ipynb')
              ? { kind: 'notebook', path: entry.path, root: 'base' }
              : { kind: 'editor', path: entry.path, root: 'base' },
          )
        }
        onClose={() => layout().closePane(leaf.id)}
      />
    );
  const filename = content.path.split(/[/\\]/).pop() ?? content.path;
  return (
    <FilePreview
      key={`${content.root ?? ''}:${content.path}`}
      data={{
        variant: 'file',
        path: content.path,
        filename,
        artifact: 'report',
        ...(content.root ? { root: content.root } : {}),
      }}
      onClose={() => requestPaneClose(leaf.id) || layout().closePane(leaf.id)}
      compactHeader
      startEditing
    />
  );
}
