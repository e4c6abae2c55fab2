import { lazy, Suspense } from 'react';
import type { LeafNode } from '../../core/layoutTree';
import { ConversationPane } from '../ConversationPane/ConversationPane';
import { TerminalPane } from '../TerminalPane/TerminalPane';
import { ArtifactPaneBody } from './ArtifactPaneBody';
import { DocumentPaneBody } from './DocumentPaneBody';

// The notebook's code editor is loaded with the first notebook pane.
const NotebookEditor = lazy(() =>
  import('../../viewers/NotebookEditor/NotebookEditor').then((module) => ({
    default: module.NotebookEditor,
  })),
);

/** What a pane shows, by the kind of its content. */
export function PaneBody({
  leaf,
  focused,
  alone,
  zoom,
  findRequest,
  onRename,
  onClose,
}: {
  leaf: LeafNode;
  focused: boolean;
  alone: boolean;
  zoom: number;
  findRequest: number;
  onRename: () => void;
  onClose: () => void;
}) {
  const content = leaf.content;
  if (content?.kind === 'terminal')
    return (
      <TerminalPane leafId={leaf.id} content={content} onRename={onRename} onClose={onClose} />
    );
  if (content?.kind === 'notebook')
    return (
      <Suspense>
        <NotebookEditor path={content.path} root={content.root ?? 'workspace'} compact />
      </Suspense>
    );
  if (content?.kind === 'files' || content?.kind === 'editor')
    return <DocumentPaneBody leaf={leaf} content={content} />;
  if (leaf.artifact)
    return (
      <ArtifactPaneBody leafId={leaf.id} sessionId={leaf.sessionId} artifact={leaf.artifact} />
    );
  return (
    <ConversationPane
      sessionId={leaf.sessionId}
      leafId={leaf.id}
      focused={focused}
      solo={alone}
      zoom={zoom}
      findRequest={findRequest}
    />
  );
}
