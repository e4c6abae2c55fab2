// The title and controls a conversation pane puts in its title bar: renaming in place, the
// Chat/Work switch, the side panel toggles, the notebooks, the zoom, the splits and the
// connection's state.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { useLayoutStore } from '../../stores/layout';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import { isChatFolder } from '../../stores/draftWorkspaces';
import { newConversation } from '../../stores/shellActions';
import { useNarrowWindow } from '../../screens/FilesView/FilesView';
import { Button } from '../../ui/Button/Button';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { ViewBlock } from '../Conversation/threadModel';
import { hasSubagents, notebooksOf } from './paneModel';
import { PaneNotebooks } from './PaneNotebooks';
import { PanePanelToggles } from './PanePanelToggles';
import { PaneSplitMenus, PaneZoomMenu } from './PaneZoomAndSplits';
import { useHasRuns } from './sessionRuns';
import { isObject } from '../../core/jsonShape';

const EMPTY: readonly ViewBlock[] = [];
const COMPACT_BELOW_PX = 620;

/** Whether the catalogue offers the "chat" agent, which the Chat/Work switch needs. */
function useHasChatAgent(): boolean {
  return useSessionStore((state) =>
    state.agents.some((agent) => isObject(agent) && agent.name === 'chat'),
  );
}

/** The folder a conversation works in: its session's, else the draft's, else the workspace. */
export function useConversationFolder(sessionId: string | null, key: string): string | null {
  return useSessionStore((state) => {
    if (sessionId)
      return state.sessions.find((s) => s.id === sessionId)?.directory ?? state.workspace;
    return state.draftWorkspaces[key] ?? null;
  });
}

export function useIsChat(folder: string | null): boolean {
  return runMode.desktopApp && isChatFolder(folder);
}

/** The session's title; a double click edits it in place. */
export function ConversationTitle({
  sessionId,
  fallback,
  editRequest = 0,
}: {
  sessionId: string;
  fallback: string;
  /** A new number opens the title for editing, as the pane menu's rename does. */
  editRequest?: number;
}) {
  const { t } = useTranslation('session');
  const title = useSessionStore(
    (state) => state.sessions.find((session) => session.id === sessionId)?.title ?? '',
  );
  const [editing, setEditing] = useState(false);
  const [seenRequest, setSeenRequest] = useState(editRequest);
  if (editRequest !== seenRequest) {
    setSeenRequest(editRequest);
    setEditing(true);
  }
  const done = useRef(false);
  if (!editing)
    return (
      <Tooltip label={t('group.renameHint')}>
        <span className="conversation-title" onDoubleClick={() => setEditing(true)}>
          {title || fallback}
        </span>
      </Tooltip>
    );
  const commit = (value: string) => {
    if (done.current) return;
    done.current = true;
    setEditing(false);
    const trimmed = value.trim();
    if (trimmed && trimmed !== title)
      void useSessionStore.getState().renameSession(sessionId, trimmed);
  };
  return (
    <input
      className="conversation-title__input"
      aria-label={t('live.header.rename')}
      placeholder={t('live.header.untitled')}
      defaultValue={title}
      autoFocus
      onFocus={(event) => {
        done.current = false;
        event.currentTarget.select();
      }}
      onPointerDown={(event) => event.stopPropagation()}
      onBlur={(event) => commit(event.currentTarget.value)}
      onKeyDown={(event) => {
        if (event.key === 'Enter') commit(event.currentTarget.value);
        if (event.key === 'Escape') {
          done.current = true;
          setEditing(false);
        }
      }}
    />
  );
}

/** The two-way radio group between the chat and the work space. */
export function ChatWorkSwitch({
  chat,
  onChange,
}: {
  chat: boolean;
  onChange: (chat: boolean) => void;
}) {
  const { t } = useTranslation('session');
  const option = (value: boolean, label: string) => (
    <button
      type="button"
      role="radio"
      aria-checked={chat === value}
      className="chat-work-switch__option"
      onClick={() => chat !== value && onChange(value)}
    >
      {label}
    </button>
  );
  return (
    <div className="chat-work-switch" role="radiogroup" aria-label={t('space.aria')}>
      {option(true, t('space.chat'))}
      {option(false, t('space.work'))}
    </div>
  );
}

/** Switching space: a session starts a new conversation there; a draft moves its folder. */
export function useSpaceChange(sessionId: string | null, draftKey: string) {
  const navigate = useNavigate();
  const narrow = useNarrowWindow();
  return (chat: boolean) => {
    usePreferencesStore.getState().setChatSpace(chat);
    const store = useSessionStore.getState();
    if (sessionId) {
      const key = newConversation((path) => void navigate(path), narrow);
      void useSessionStore.getState().setDraftChat(chat, key);
      return;
    }
    void store.setDraftChat(chat, draftKey);
  };
}

function useCompact(anchor: React.RefObject<HTMLElement | null>): boolean {
  const [compact, setCompact] = useState(false);
  useLayoutEffect(() => {
    const header = anchor.current?.closest('.pane__header') ?? anchor.current;
    if (!header || typeof ResizeObserver === 'undefined') return;
    const measure = () => setCompact(header.getBoundingClientRect().width < COMPACT_BELOW_PX);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(header);
    return () => observer.disconnect();
  }, [anchor]);
  return compact;
}

export interface ConversationHeaderControlsProps {
  sessionId: string | null;
  leafId: string;
  focused: boolean;
  solo: boolean;
  zoom: number;
}

export function ConversationHeaderControls({
  sessionId,
  leafId,
  focused,
  solo,
  zoom,
}: ConversationHeaderControlsProps) {
  const { t } = useTranslation('session');
  const anchor = useRef<HTMLDivElement | null>(null);
  const compact = useCompact(anchor);
  const narrow = useNarrowWindow();
  const draftKey = `draft:${leafId}`;
  const key = sessionId ?? draftKey;
  const folder = useConversationFolder(sessionId, key);
  const chat = useIsChat(folder);
  const hasChatAgent = useHasChatAgent();
  const readOnly = useSessionStore((state) => runMode.browserMode && state.webReadOnly);
  const status = useSessionStore((state) => state.status);
  const switching = useSessionStore((state) => state.switching);
  const blocks = useSessionStore((state) => (state.threads[key]?.blocks ?? EMPTY) as ViewBlock[]);
  const changeSpace = useSpaceChange(sessionId, draftKey);
  const running = useSessionStore((state) =>
    sessionId ? state.runningSessions[sessionId] === true : false,
  );
  // A finished turn may have recorded the session's first run.
  const hasRuns = useHasRuns(sessionId, running);

  // The focused pane tells the rest of the app which space it shows.
  useEffect(() => {
    if (focused) usePreferencesStore.getState().setChatSpace(chat);
  }, [focused, chat]);

  const connected = status === 'ready' || switching;
  const connecting = status === 'connecting' && !switching;
  const showLabels = solo && !compact;
  const emptyDraft = !sessionId && blocks.length === 0;
  const notebooks = notebooksOf(blocks);
  const store = useSessionStore.getState;
  const openNotebook = (notebook: (typeof notebooks)[number]) => {
    useLayoutStore.getState().pinEphemeral();
    store().openArtifact(notebook, key);
  };

  return (
    <div ref={anchor} className="conversation-header" data-compact={compact || undefined}>
      {hasChatAgent && runMode.desktopApp && !readOnly && !emptyDraft && solo && !compact && (
        <ChatWorkSwitch chat={chat} onChange={changeSpace} />
      )}
      <PaneNotebooks notebooks={notebooks} roomy={solo && !compact} onOpen={openNotebook} />
      {sessionId && (
        <PanePanelToggles
          conversationKey={key}
          folder={folder}
          chat={chat}
          hasRuns={hasRuns}
          hasSubagents={hasSubagents(blocks)}
          showLabels={showLabels}
        />
      )}
      {!runMode.browserMode && !narrow && !chat && <PaneZoomMenu leafId={leafId} zoom={zoom} />}
      {/* A narrow pane keeps its splits in its right-click menu and the tab bar. */}
      {!runMode.browserMode && !narrow && !chat && !compact && (
        <PaneSplitMenus leafId={leafId} folder={folder} />
      )}
      {/* In a narrow pane the Connect button alone says the agent is not there. */}
      {status !== 'ready' && !(compact && !connected) && (
        <span className="conn-badge" data-status={status}>
          {t('live.connBadge.title', {
            status: t(`live.connBadge.status.${status}`, { defaultValue: status }),
          })}
        </span>
      )}
      {!connected && (
        <Button size="sm" disabled={connecting} onClick={() => void store().connect()}>
          {t('live.connect')}
        </Button>
      )}
    </div>
  );
}
