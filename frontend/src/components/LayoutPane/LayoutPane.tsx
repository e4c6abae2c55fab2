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
import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import type { LeafNode } from '../../core/layoutTree';
import { paneZoom } from '../../core/screenView';
import { lastComponent } from '../../core/layoutGroups';
import { startPaneDrag } from '../../hooks/paneDragGesture';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { usePaneDragStore } from '../../stores/paneDrag';
import { ConversationPane } from '../ConversationPane/ConversationPane';
import { ConversationHeaderControls, ConversationTitle } from '../ConversationPane/PaneHeader';
import { ConversationPaneMenu } from '../ConversationPane/PaneMenu';
import { IconButton } from '../IconButton/IconButton';
import { Button } from '../Button/Button';
import { Dialog } from '../Dialog/Dialog';
import { Pane } from '../Pane/Pane';
import { TerminalPane } from '../TerminalPane/TerminalPane';
import { isTerminalUsed } from '../../terminal/registry';
import { ArtifactPaneBody } from './ArtifactPaneBody';
import { DocumentPaneBody } from './DocumentPaneBody';
import { confirmAction } from '../../stores/confirm';
import { isChatFolder } from '../../stores/draftWorkspaces';
import { GoalChip } from '../GoalChip/GoalChip';
import { CONTINUE_PROMPT } from '../GoalChip/goalState';
import { paneHasDraft } from '../ScreenView/screenClosing';
import { PaneIdContext, paneLosesText } from '../../hooks/unsavedText';
import { registerPaneCloser } from './paneClosers';
import './LayoutPane.css';

// The notebook's code editor is loaded with the first notebook pane.
const NotebookEditor = lazy(() =>
  import('../NotebookEditor/NotebookEditor').then((module) => ({ default: module.NotebookEditor })),
);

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
  const [confirmingClose, setConfirmingClose] = useState(false);
  // The pane menu asks the title and the conversation to open their editors.
  const [renameRequest, setRenameRequest] = useState(0);
  const [findRequest, setFindRequest] = useState(0);
  const terminal = leaf.content?.kind === 'terminal' ? leaf.content : null;
  const conversation = !leaf.content && !leaf.artifact;
  const sessionFolder = useSessionStore(
    (state) => state.sessions.find((session) => session.id === leaf.sessionId)?.directory,
  );
  // A terminal that was typed into may run something, a draft or unsaved text would be lost:
  // closing asks first.
  const close = () => {
    const texts =
      conversation && paneHasDraft(leaf)
        ? 'screens.paneClose'
        : paneLosesText(leaf.id)
          ? 'screens.paneUnsaved'
          : null;
    if (terminal && isTerminalUsed(leaf.id)) setConfirmingClose(true);
    else if (texts)
      void confirmAction({
        title: t(`${texts}.title`),
        body: t(`${texts}.body`),
        confirmLabel: t(`${texts}.confirm`),
        tone: 'danger',
      }).then((confirmed) => confirmed && layout().closePane(leaf.id));
    else layout().closePane(leaf.id);
  };
  const latestClose = useRef(close);
  useEffect(() => {
    latestClose.current = close;
  });
  useEffect(() => registerPaneCloser(leaf.id, () => latestClose.current()), [leaf.id]);
  const goalSession =
    conversation && leaf.sessionId && !isChatFolder(sessionFolder) ? leaf.sessionId : null;
  const shownTitle = renaming ? (
    <input
      className="layout-pane__rename"
      aria-label={t('terminal.rename')}
      defaultValue={terminal?.name ?? ''}
      autoFocus
      onPointerDown={(event) => event.stopPropagation()}
      onBlur={(event) => {
        layout().renamePane(leaf.id, event.currentTarget.value);
        setRenaming(false);
      }}
      onKeyDown={(event) => {
        if (event.key === 'Enter') event.currentTarget.blur();
        if (event.key === 'Escape') setRenaming(false);
      }}
    />
  ) : terminal && !runMode.browserMode ? (
    <span title={t('terminal.renameHint')} onDoubleClick={() => setRenaming(true)}>
      {title}
    </span>
  ) : conversation && leaf.sessionId ? (
    <ConversationTitle sessionId={leaf.sessionId} fallback={title} editRequest={renameRequest} />
  ) : (
    title
  );

  const closable = !(conversation && alone);
  const pane = (
    <div
      className="layout-pane"
      data-leaf-id={leaf.id}
      data-dragging={dragging || undefined}
      onPointerDownCapture={() => layout().focusLeaf(leaf.id)}
    >
      <Pane
        title={shownTitle}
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
        {terminal ? (
          <TerminalPane
            leafId={leaf.id}
            content={terminal}
            onRename={() => setRenaming(true)}
            onClose={close}
          />
        ) : leaf.content?.kind === 'notebook' ? (
          <Suspense>
            <NotebookEditor
              path={leaf.content.path}
              root={leaf.content.root ?? 'workspace'}
              compact
            />
          </Suspense>
        ) : leaf.content?.kind === 'files' || leaf.content?.kind === 'editor' ? (
          <DocumentPaneBody leaf={leaf} content={leaf.content} />
        ) : leaf.artifact ? (
          <ArtifactPaneBody leafId={leaf.id} sessionId={leaf.sessionId} artifact={leaf.artifact} />
        ) : (
          <ConversationPane
            sessionId={leaf.sessionId}
            leafId={leaf.id}
            focused={focused}
            solo={alone}
            zoom={zoom}
            findRequest={findRequest}
          />
        )}
      </Pane>
      <Dialog
        open={confirmingClose}
        onOpenChange={setConfirmingClose}
        title={t('terminal.close.title')}
        description={t('terminal.close.body')}
        closeLabel={t('terminal.close.cancel')}
        actions={
          <>
            <Button variant="secondary" onClick={() => setConfirmingClose(false)}>
              {t('terminal.close.cancel')}
            </Button>
            <Button
              variant="danger"
              onClick={() => {
                setConfirmingClose(false);
                layout().closePane(leaf.id);
              }}
            >
              {t('terminal.close.confirm')}
            </Button>
          </>
        }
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
