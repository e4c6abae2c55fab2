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
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import type { LeafNode } from '../../core/layoutTree';
import { paneZoom } from '../../core/screenView';
import { lastComponent } from '../../core/layoutGroups';
import { startPaneDrag } from '../../hooks/paneDragGesture';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { usePaneDragStore } from '../../stores/paneDrag';
import { ConversationHeaderControls } from '../ConversationPane/PaneHeader';
import { ConversationPaneMenu } from '../ConversationPane/PaneMenu';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Pane } from '../Pane/Pane';
import { isChatFolder } from '../../stores/draftWorkspaces';
import { GoalChip } from '../GoalChip/GoalChip';
import { CONTINUE_PROMPT } from '../GoalChip/goalState';
import { PaneIdContext } from '../../hooks/unsavedText';
import { PaneBody } from './PaneBody';
import { PaneTitle } from './PaneTitle';
import { TerminalCloseDialog } from './TerminalCloseDialog';
import { usePaneClose } from './usePaneClose';
import { ErrorBoundary } from '../../ui/ErrorBoundary/ErrorBoundary';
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

export function LayoutPane({
  leaf,
  alone,
  panes,
}: {
  leaf: LeafNode;
  alone: boolean;
  panes: number;
}) {
  const { t } = useTranslation('session');
  const focused = useLayoutStore((state) => state.focusedLeafId === leaf.id);
  const zoomed = useLayoutStore((state) => state.zoomedLeafId === leaf.id);
  const dropEdge = usePaneDragStore((state) => {
    const target = state.active?.target;
    return target && 'leafId' in target && target.leafId === leaf.id ? target.edge : null;
  });
  const dragging = usePaneDragStore((state) => state.active !== null);
  const { title, icon } = usePaneTitle(leaf);
  const zoom = paneZoom(leaf.zoom, panes);
  const layout = useLayoutStore.getState;
  const [renaming, setRenaming] = useState(false);
  // The pane menu asks the title and the conversation to open their editors.
  const [renameRequest, setRenameRequest] = useState(0);
  const [findRequest, setFindRequest] = useState(0);
  const terminal = leaf.content?.kind === 'terminal';
  const conversation = !leaf.content && !leaf.artifact;
  const sessionFolder = useSessionStore(
    (state) => state.sessions.find((session) => session.id === leaf.sessionId)?.directory,
  );
  const { close, confirmingClose, setConfirmingClose } = usePaneClose(leaf, terminal, conversation);
  const goalSession =
    conversation && leaf.sessionId && !isChatFolder(sessionFolder) ? leaf.sessionId : null;
  const closable = !(conversation && alone);
  const pane = (
    <div
      className="layout-pane"
      data-leaf-id={leaf.id}
      data-leaf-kind={leaf.content?.kind ?? (leaf.artifact ? 'artifact' : 'conversation')}
      data-dragging={dragging || undefined}
      onPointerDownCapture={() => layout().focusLeaf(leaf.id)}
    >
      <Pane
        title={
          <PaneTitle
            leaf={leaf}
            title={title}
            conversation={conversation}
            renaming={renaming}
            onRenaming={setRenaming}
            renameRequest={renameRequest}
          />
        }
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
            {goalSession && (
              <GoalChip
                sessionId={goalSession}
                compact={!alone}
                onResumed={() =>
                  void useSessionStore.getState().sendPrompt(CONTINUE_PROMPT, goalSession)
                }
              />
            )}
            {conversation && (
              <ConversationHeaderControls
                sessionId={leaf.sessionId}
                leafId={leaf.id}
                focused={focused}
                solo={alone}
                zoom={zoom}
              />
            )}
            {!alone && (
              <IconButton
                size="sm"
                label={
                  leaf.artifact
                    ? t(zoomed ? 'inspector:shell.restorePanel' : 'inspector:shell.maximizePanel')
                    : t(zoomed ? 'live.pane.unzoom' : 'live.pane.zoom')
                }
                icon={zoomed ? <Minimize2 /> : <Maximize2 />}
                onClick={() => layout().toggleZoom(leaf.id)}
              />
            )}
            {closable && (
              <IconButton size="sm" label={t('live.pane.close')} icon={<X />} onClick={close} />
            )}
          </>
        }
      >
        <ErrorBoundary kind="pane" resetKey={leaf.content ?? leaf.artifact ?? leaf.sessionId}>
          <PaneBody
            leaf={leaf}
            focused={focused}
            alone={alone}
            zoom={zoom}
            findRequest={findRequest}
            onRename={() => setRenaming(true)}
            onClose={close}
          />
        </ErrorBoundary>
      </Pane>
      <TerminalCloseDialog
        open={confirmingClose}
        onOpenChange={setConfirmingClose}
        onConfirm={() => layout().closePane(leaf.id)}
      />
      {dropEdge && <div className={`layout-pane__drop layout-pane__drop--${dropEdge}`} />}
    </div>
  );
  if (!conversation) return <PaneIdContext.Provider value={leaf.id}>{pane}</PaneIdContext.Provider>;
  return (
    <PaneIdContext.Provider value={leaf.id}>
      <ConversationPaneMenu
        leafId={leaf.id}
        sessionId={leaf.sessionId}
        onFind={() => setFindRequest((last) => last + 1)}
        onRename={() => setRenameRequest((last) => last + 1)}
        onClose={closable ? close : undefined}
      >
        {pane}
      </ConversationPaneMenu>
    </PaneIdContext.Provider>
  );
}
