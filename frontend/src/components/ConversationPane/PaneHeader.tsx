// The title and controls a conversation pane puts in its title bar: renaming in place, the
// Chat/Work switch, the side panel toggles, the notebooks, the zoom, the splits and the
// connection's state.
import {
  Bot,
  ChevronDown,
  Columns2,
  FolderOpen,
  History,
  NotebookPen,
  Route,
  Rows2,
  ZoomIn,
} from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { lastComponent } from '../../core/fileKinds';
import { useLayoutStore } from '../../stores/layout';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import { isChatFolder } from '../../stores/draftWorkspaces';
import type { PanelList } from '../../stores/sidePanels';
import { newConversation } from '../AppShell/shellActions';
import { useNarrowWindow } from '../FilesView/FilesView';
import { Button } from '../Button/Button';
import { Menu, MenuChoice, MenuItem } from '../Menu/Menu';
import { Tooltip } from '../Tooltip/Tooltip';
import type { ViewBlock } from '../Conversation/threadModel';
import { SplitDestinationMenu } from '../ScreenView/SplitDestinationMenu';
import { splitBesideTerminal } from '../../terminal/split';
import { hasSubagents, notebooksOf } from './paneModel';
import { useHasRuns } from './sessionRuns';

const EMPTY: readonly ViewBlock[] = [];
const COMPACT_BELOW_PX = 620;
export const PANE_ZOOMS = [0.5, 0.75, 0.9, 1, 1.25, 1.5] as const;

/** Whether the catalogue offers the "chat" agent, which the Chat/Work switch needs. */
function useHasChatAgent(): boolean {
  return useSessionStore((state) =>
    state.agents.some(
      (agent) =>
        typeof agent === 'object' &&
        agent !== null &&
        (agent as { name?: unknown }).name === 'chat',
    ),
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

function PanelToggle({
  on,
  icon,
  label,
  title,
  showLabel,
  onToggle,
}: {
  on: boolean;
  icon: ReactNode;
  label: string;
  title: string;
  showLabel: boolean;
  onToggle: () => void;
}) {
  return (
    <Tooltip label={title}>
      <button
        type="button"
        className="pane-toggle"
        aria-pressed={on}
        aria-label={showLabel ? undefined : label}
        onClick={onToggle}
      >
        {icon}
        {showLabel && <span className="pane-toggle__label">{label}</span>}
      </button>
    </Tooltip>
  );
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
  const panel = useSessionStore((state) => state.panes[key]);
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
  const toggle = (list: PanelList, on: boolean) => {
    useLayoutStore.getState().pinEphemeral();
    const ops = {
      showFiles: store().setShowFiles,
      showRuns: store().setShowRuns,
      showAgents: store().setShowAgents,
      showTrajectory: store().setShowTrajectory,
    };
    ops[list](!on, key);
  };
  const openNotebook = (notebook: (typeof notebooks)[number]) => {
    useLayoutStore.getState().pinEphemeral();
    store().openArtifact(notebook, key);
  };
  const folderName = folder ? lastComponent(folder.replace(/[/\\]+$/, '')) : '';

  return (
    <div ref={anchor} className="conversation-header" data-compact={compact || undefined}>
      {hasChatAgent && runMode.desktopApp && !readOnly && !emptyDraft && solo && !compact && (
        <ChatWorkSwitch chat={chat} onChange={changeSpace} />
      )}
      {notebooks.length > 0 &&
        (solo && !compact ? (
          notebooks.map((notebook) => (
            <Tooltip
              key={notebook.path}
              label={t('live.notebook.openTitle', { path: notebook.path })}
            >
              <button type="button" className="pane-toggle" onClick={() => openNotebook(notebook)}>
                <NotebookPen />
                <span className="pane-toggle__label">{notebook.filename}</span>
              </button>
            </Tooltip>
          ))
        ) : notebooks.length === 1 ? (
          <Tooltip label={t('live.notebook.openTitle', { path: notebooks[0]!.path })}>
            <button
              type="button"
              className="pane-toggle"
              aria-label={notebooks[0]!.filename}
              onClick={() => openNotebook(notebooks[0]!)}
            >
              <NotebookPen />
            </button>
          </Tooltip>
        ) : (
          <Menu
            align="end"
            trigger={
              <button
                type="button"
                className="pane-toggle"
                aria-label={t('live.notebook.chooseTitle')}
                title={t('live.notebook.chooseTitle')}
              >
                <NotebookPen />
                <ChevronDown />
              </button>
            }
          >
            {notebooks.map((notebook) => (
              <MenuItem key={notebook.path} onSelect={() => openNotebook(notebook)}>
                {notebook.filename}
              </MenuItem>
            ))}
          </Menu>
        ))}
      {sessionId && !chat && (
        <PanelToggle
          on={panel?.showFiles === true}
          icon={<FolderOpen />}
          label={folderName || t('live.filesToggle.default')}
          title={`${t('live.filesToggle.title')}${folder ? ` — ${folder}` : ''}`}
          showLabel={showLabels}
          onToggle={() => toggle('showFiles', panel?.showFiles === true)}
        />
      )}
      {sessionId && !chat && (
        <PanelToggle
          on={panel?.showTrajectory === true}
          icon={<Route />}
          label={t('trajectory.toggle')}
          title={t('trajectory.toggle')}
          showLabel={showLabels}
          onToggle={() => toggle('showTrajectory', panel?.showTrajectory === true)}
        />
      )}
      {sessionId && hasRuns && (
        <PanelToggle
          on={panel?.showRuns === true}
          icon={<History />}
          label={t('live.runsToggle.label')}
          title={t('live.runsToggle.label')}
          showLabel={showLabels}
          onToggle={() => toggle('showRuns', panel?.showRuns === true)}
        />
      )}
      {sessionId && hasSubagents(blocks) && (
        <PanelToggle
          on={panel?.showAgents === true}
          icon={<Bot />}
          label={t('subagents.title')}
          title={t('subagents.title')}
          showLabel={showLabels}
          onToggle={() => toggle('showAgents', panel?.showAgents === true)}
        />
      )}
      {!runMode.browserMode && !narrow && !chat && (
        <Menu
          align="end"
          trigger={
            <button
              type="button"
              className="pane-toggle"
              aria-label={t('group.zoom')}
              title={t('group.zoom')}
            >
              <ZoomIn />
              {zoom !== 1 && <span className="pane-toggle__label">{Math.round(zoom * 100)} %</span>}
            </button>
          }
        >
          <MenuChoice
            value={String(zoom)}
            onChange={(value) => useLayoutStore.getState().setLeafZoom(leafId, Number(value))}
            options={PANE_ZOOMS.map((value) => ({
              value: String(value),
              label: `${Math.round(value * 100)} %`,
            }))}
          />
        </Menu>
      )}
      {/* A narrow pane keeps its splits in its right-click menu and the tab bar. */}
      {!runMode.browserMode && !narrow && !chat && !compact && (
        <>
          <SplitDestinationMenu
            folder={folder}
            onSplit={(target) => splitPane(leafId, target, 'row', 'session')}
            onTerminal={() => splitPane(leafId, folder, 'row', 'terminal')}
            icon={<Columns2 />}
            label={t('splitInto.right')}
          />
          <SplitDestinationMenu
            folder={folder}
            onSplit={(target) => splitPane(leafId, target, 'col', 'session')}
            onTerminal={() => splitPane(leafId, folder, 'col', 'terminal')}
            icon={<Rows2 />}
            label={t('splitInto.down')}
          />
        </>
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

/** A conversation or a terminal beside the pane, working in `folder` (null: a new folder). */
export function splitPane(
  leafId: string,
  folder: string | null,
  dir: 'row' | 'col',
  what: 'session' | 'terminal',
): void {
  splitBesideTerminal(
    { layout: useLayoutStore.getState(), aimDraft: useSessionStore.getState().aimDraft },
    leafId,
    folder ?? undefined,
    dir,
    what,
  );
}
