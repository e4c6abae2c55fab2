import {
  FolderOpen,
  Maximize2,
  MessageSquare,
  Minimize2,
  NotebookPen,
  SquareTerminal,
  X,
  FileText,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import type { LeafNode } from '../../core/layoutTree';
import { lastComponent } from '../../core/layoutGroups';
import { startPaneDrag } from '../../hooks/paneDragGesture';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { usePaneDragStore } from '../../stores/paneDrag';
import { ConversationPane } from '../ConversationPane/ConversationPane';
import { IconButton } from '../IconButton/IconButton';
import { Pane } from '../Pane/Pane';
import './LayoutPane.css';

function usePaneTitle(leaf: LeafNode): { title: string; icon: React.ReactNode } {
  const { t } = useTranslation('session');
  const content = leaf.content;
  const sessionTitle = useSessionStore(
    (state) => state.sessions.find((session) => session.id === leaf.sessionId)?.title,
  );
  if (content?.kind === 'terminal')
    return { title: content.name ?? t('live.pane.terminal'), icon: <SquareTerminal /> };
  if (content?.kind === 'files') return { title: t('live.pane.files'), icon: <FolderOpen /> };
  if (content?.kind === 'notebook')
    return { title: lastComponent(content.path), icon: <NotebookPen /> };
  if (content?.kind === 'editor') return { title: lastComponent(content.path), icon: <FileText /> };
  if (leaf.artifact)
    return { title: leaf.artifact.title || leaf.artifact.filename, icon: <FileText /> };
  return {
    title: leaf.sessionId
      ? sessionTitle || t('live.pane.conversation')
      : t('live.pane.newConversation'),
    icon: <MessageSquare />,
  };
}

export function LayoutPane({ leaf, alone }: { leaf: LeafNode; alone: boolean }) {
  const { t } = useTranslation('session');
  const focused = useLayoutStore((state) => state.focusedLeafId === leaf.id);
  const zoomed = useLayoutStore((state) => state.zoomedLeafId === leaf.id);
  const dropEdge = usePaneDragStore((state) => {
    const target = state.active?.target;
    return target && 'leafId' in target && target.leafId === leaf.id ? target.edge : null;
  });
  const dragging = usePaneDragStore((state) => state.active !== null);
  const { title, icon } = usePaneTitle(leaf);
  const layout = useLayoutStore.getState;

  return (
    <div
      className="layout-pane"
      data-leaf-id={leaf.id}
      data-dragging={dragging || undefined}
      onPointerDownCapture={() => layout().focusLeaf(leaf.id)}
    >
      <Pane
        title={title}
        icon={icon}
        focused={focused}
        aria-label={title}
        headerProps={{
          onPointerDown: (event) => {
            if (runMode.browserMode || (event.target as HTMLElement).closest('button')) return;
            startPaneDrag(
              event,
              { kind: 'pane', leafId: leaf.id, sessionId: leaf.sessionId },
              title,
            );
          },
          className: 'pane__header layout-pane__handle',
        }}
        actions={
          <>
            {!alone && (
              <IconButton
                size="sm"
                label={zoomed ? t('live.pane.unzoom') : t('live.pane.zoom')}
                icon={zoomed ? <Minimize2 /> : <Maximize2 />}
                onClick={() => layout().toggleZoom(leaf.id)}
              />
            )}
            <IconButton
              size="sm"
              label={t('live.pane.close')}
              icon={<X />}
              onClick={() => layout().closePane(leaf.id)}
            />
          </>
        }
      >
        {leaf.content || leaf.artifact ? (
          <div className="layout-pane__placeholder">
            <span className="layout-pane__mark">{icon}</span>
            <p className="layout-pane__lead">{title}</p>
            <p className="layout-pane__hint">{t('live.pane.draftHint')}</p>
          </div>
        ) : (
          <ConversationPane
            sessionId={leaf.sessionId}
            leafId={leaf.id}
            focused={focused}
            solo={alone}
          />
        )}
      </Pane>
      {dropEdge && <div className={`layout-pane__drop layout-pane__drop--${dropEdge}`} />}
    </div>
  );
}
