// The live view of one conversation in a pane: the thread, the running-turn status, the card for
// a question or permission, and the composer, wired to the session and layout stores.
import { ArrowDown, Loader2, Plug, TriangleAlert } from 'lucide-react';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { useBackgroundReviewStore } from '../../stores/backgroundReviews';
import { useLayoutStore } from '../../stores/layout';
import { usePreferencesStore } from '../../stores/preferences';
import { backgroundReviewer, useSessionStore } from '../../stores/session';
import { showErrorToast } from '../../stores/toasts';
import { isChatFolder } from '../../stores/draftWorkspaces';
import type { RetryNotice } from '../../stores/sessionFields';
import { retryStatus } from './retryStatus';
import { Button } from '../Button/Button';
import { Composer, type ConversationChoice } from '../Composer/Composer';
import { quoteMessages, type CommandEntry } from '../Composer/composerText';
import { Tooltip } from '../Tooltip/Tooltip';
import { ConversationThread, type ThreadHandlers } from '../Conversation/ConversationThread';
import { askedQuestions, InteractionCard, type Interaction } from '../Conversation/InteractionCard';
import { formatDuration } from '../Conversation/formatting';
import type { ViewBlock } from '../Conversation/threadModel';
import { useNow } from '../Conversation/useThrottled';
import { FindBar } from '../FindBar/FindBar';
import { HomeGreeting, StarterGrid } from '../Home/Home';
import { SelectionToolbar } from '../Conversation/SelectionToolbar';
import { TurnNavigator } from '../Conversation/TurnNavigator';
import { stallGuard } from '../../stores/turnWatchers';
import { evaluatePrompt, jupyterNotebook, shownPanel } from './paneModel';
import { PaneSidePanel, useWideWindow } from './PaneSidePanel';
import { ReviewChip } from './ReviewChip';
import { StartingAgent } from './StartingAgent';
import { useFollowResizes } from './useFollowResizes';
import { scrollPositions } from '../../stores/scrollPositions';
import './ConversationPane.css';

export const FOLLOW_PX = 80;
const STARTING_SLOWLY_MS = 6000;
const EMPTY: readonly ViewBlock[] = [];

let generations = 0;
const nextGeneration = () => ++generations;

export interface ConversationPaneProps {
  sessionId: string | null;
  leafId: string;
  focused: boolean;
  solo?: boolean;
  visible?: boolean;
  /** The pane's own zoom, times the content font size. */
  zoom?: number;
  /** A new number opens the find bar, as the pane menu's find does. */
  findRequest?: number;
}

function useStartingSlowly(connecting: boolean): boolean {
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    if (!connecting) return;
    const timer = setTimeout(() => setSlow(true), STARTING_SLOWLY_MS);
    return () => {
      clearTimeout(timer);
      setSlow(false);
    };
  }, [connecting]);
  return connecting && slow;
}

function StatusRow({
  blocks,
  waiting,
  starting,
  retry,
  steps,
}: {
  blocks: readonly ViewBlock[];
  waiting: boolean;
  starting: boolean;
  retry: RetryNotice | undefined;
  steps: number;
}) {
  const { t } = useTranslation('session');
  // Shown while busy, so its first render is when the turn started.
  const [since] = useState(() => Date.now());
  const now = useNow(true);
  let label: string;
  let detail = '';
  if (waiting) label = t('live.status.paused');
  else if (retry) {
    const status = retryStatus(retry);
    return (
      <div className="conversation-pane__status" role="status" data-retry>
        <Loader2 className="spin" />
        <span>
          {status.limit
            ? t('live.status.limitReached')
            : t('live.status.retrying', { attempt: status.attempt })}
        </span>
        <Tooltip label={status.details}>
          <span className="conversation-pane__status-retry">{retry.message}</span>
        </Tooltip>
      </div>
    );
  } else if (starting) label = t('live.status.startingSession');
  else {
    label = `${t('live.status.working')} ${formatDuration(Math.max(0, now - since))}`;
    if (steps >= 2) label += ` · ${t('live.status.step', { count: steps })}`;
    const last = blocks.at(-1);
    const running = [...blocks]
      .reverse()
      .find((block) => block.kind === 'tool-call' && block.status === 'running');
    if (last?.kind === 'reasoning') detail = last.text.trim().split('\n').at(-1) ?? '';
    else if (running?.kind === 'tool-call') detail = running.title;
  }
  return (
    <div className="conversation-pane__status" role="status">
      <Loader2 className="spin" />
      <span>{label}</span>
      {detail && <span className="conversation-pane__status-detail">{detail}</span>}
    </div>
  );
}

export function ConversationPane({
  sessionId,
  leafId,
  focused,
  solo = true,
  visible = true,
  zoom: paneZoom = 1,
  findRequest = 0,
}: ConversationPaneProps) {
  const { t } = useTranslation('session');
  const navigate = useNavigate();
  const draftKey = `draft:${leafId}`;
  const [sendingDraft, setSendingDraft] = useState(false);
  const currentId = useSessionStore((state) => state.currentId);
  const shown = sessionId ?? (focused && sendingDraft ? currentId : null);
  const key = shown ?? draftKey;
  const thread = useSessionStore((state) => state.threads[key]);
  const status = useSessionStore((state) => state.status);
  const switching = useSessionStore((state) => state.switching);
  const error = useSessionStore((state) => state.error);
  const startStep = useSessionStore((state) => state.startStep);
  const serverUrl = useSessionStore((state) => state.serverUrl);
  const readOnly = useSessionStore((state) => runMode.browserMode && state.webReadOnly);
  const sending = useSessionStore((state) => state.sendingSessions[key] === true);
  const running = useSessionStore((state) =>
    shown ? state.runningSessions[shown] === true : false,
  );
  const questions = useSessionStore((state) => state.questions);
  const permissions = useSessionStore((state) => state.permissions);
  const approvalMode = useSessionStore((state) => state.approvalMode);
  const sessions = useSessionStore((state) => state.sessions);
  const compacting = useSessionStore((state) =>
    shown ? state.compactingSessions[shown] === true : false,
  );
  const retry = useSessionStore((state) => (shown ? state.retryNotices[shown] : undefined));
  const steps = useSessionStore((state) => (shown ? (state.stepCounts[shown] ?? 0) : 0));
  const folder = useSessionStore(
    (state) =>
      (shown ? sessions.find((s) => s.id === shown)?.directory : state.draftWorkspaces[draftKey]) ??
      state.workspace,
  );
  const chat = runMode.desktopApp && isChatFolder(folder);
  const planAgent = useSessionStore((state) =>
    state.agents.some(
      (agent) =>
        typeof agent === 'object' &&
        agent !== null &&
        (agent as { name?: unknown }).name === 'plan',
    ),
  );
  const agentMode = useSessionStore((state) => state.sessionAgents[key] ?? 'build');
  const fontSize = usePreferencesStore((state) => state.contentFontSize);
  const panel = useSessionStore((state) => state.panes[key]);
  const review = useBackgroundReviewStore((state) => (shown ? state.reviews[shown] : undefined));
  const anyReview = useBackgroundReviewStore((state) => Object.keys(state.reviews).length > 0);
  const [subagentFocus, setSubagentFocus] = useState<{
    childSessionId: string;
    nonce: number;
  } | null>(null);
  const openedNotebooks = useRef(new Set<string>());
  const contextLimit = useSessionStore((state) => {
    const model = state.sessionModels[key] ?? state.defaultModel ?? '';
    const [providerId, ...rest] = model.split('/');
    return (
      state.providers
        .find((provider) => provider.id === providerId)
        ?.models.find((entry) => entry.id === rest.join('/'))?.contextLimit ?? 0
    );
  });
  const connected = status === 'ready' || switching;
  const connecting = status === 'connecting' && !switching;
  const slow = useStartingSlowly(connecting);
  const firstStart = connected ? null : startStep;
  const busy = sending || running;
  const blocks: readonly ViewBlock[] = thread?.blocks ?? EMPTY;
  const scroller = useRef<HTMLDivElement | null>(null);
  const [scrollElement, setScrollElement] = useState<HTMLDivElement | null>(null);
  const [atLatest, setAtLatest] = useState(true);
  const [finding, setFinding] = useState(false);
  const following = useRef(true);
  const store = useSessionStore.getState;

  const [seenFindRequest, setSeenFindRequest] = useState(findRequest);
  if (findRequest !== seenFindRequest) {
    setSeenFindRequest(findRequest);
    setFinding(true);
  }

  const interaction: { card: Interaction; origin: string | null } | null = useMemo(() => {
    if (!shown) return null;
    const mine = (id: string) =>
      id === shown || sessions.some((s) => s.id === id && s.parentId === shown);
    const origin = (id: string) =>
      id === shown
        ? null
        : (sessions.find((s) => s.id === id)?.title ?? t('live.subagentFallback'));
    const question = questions.find((q) => mine(q.sessionId));
    if (question)
      return {
        card: {
          kind: 'question',
          requestId: question.requestId,
          questions: askedQuestions(question.questions),
        },
        origin: origin(question.sessionId),
      };
    const permission = permissions.find((p) => mine(p.sessionId));
    if (permission)
      return {
        card: {
          kind: 'permission',
          requestId: permission.requestId,
          action: permission.action,
          resources: permission.resources.map((item) =>
            typeof item === 'string' ? item : JSON.stringify(item),
          ),
        },
        origin: origin(permission.sessionId),
      };
    return null;
  }, [shown, sessions, questions, permissions, t]);

  // A new number whenever the shown content changes, for the find bar to search again.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const generation = useMemo(() => nextGeneration(), [blocks, interaction]);

  // Follow new content while the view is near the end; keep the position otherwise.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    // An empty conversation has no latest block to follow: its greeting is read from the top.
    if (blocks.length === 0) element.scrollTop = 0;
    else if (following.current) element.scrollTop = element.scrollHeight;
  }, [blocks, interaction]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    // Kept as the distance from the end: a long conversation opens on its last turns and draws
    // the earlier ones above them, so a distance from the top would land elsewhere.
    const savedFromEnd = scrollPositions.get(`chat:${key}`);
    element.scrollTop =
      savedFromEnd !== undefined
        ? element.scrollHeight - savedFromEnd
        : blocks.length === 0
          ? 0
          : element.scrollHeight;
    // Only a new conversation restores its place; new blocks are followed above.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  useFollowResizes(scrollElement, following, blocks.length === 0);

  const onScroll = () => {
    const element = scroller.current;
    if (!element) return;
    const distance = element.scrollHeight - element.scrollTop - element.clientHeight;
    following.current = distance <= FOLLOW_PX;
    setAtLatest(distance <= Math.max(FOLLOW_PX, element.clientHeight));
    scrollPositions.set(`chat:${key}`, element.scrollHeight - element.scrollTop);
  };

  const toLatest = () => {
    const element = scroller.current;
    if (!element) return;
    following.current = true;
    element.scrollTo({ top: element.scrollHeight, behavior: 'smooth' });
  };

  const pin = () => useLayoutStore.getState().pinEphemeral();

  /** Runs a turn for this pane; a draft pane is bound to the session its first turn creates. */
  const turn = useCallback(
    async (run: (sessionId?: string, draftKey?: string) => Promise<unknown>) => {
      pin();
      following.current = true;
      if (!sessionId) setSendingDraft(true);
      const before = store().currentId;
      const answered = await run(sessionId ?? undefined, sessionId ? undefined : draftKey);
      if (!sessionId) {
        const id = typeof answered === 'string' ? answered : store().currentId;
        if (id && (typeof answered === 'string' || id !== before))
          useLayoutStore.getState().bindSession(leafId, id);
        setSendingDraft(false);
      }
    },
    [sessionId, draftKey, leafId, store],
  );

  // Attached files are workspace-relative; the store sends the images among them to the model.
  const send = useCallback(
    (text: string, files?: string[]) =>
      turn((id, draft) =>
        store().sendPrompt(
          text,
          id,
          draft,
          files?.map((path) => ({ path, root: 'workspace' })),
        ),
      ),
    [turn, store],
  );

  const runShell = useCallback(
    (command: string) => void turn((id, draft) => store().runShell(command, id, draft)),
    [turn, store],
  );

  const runCommand = useCallback(
    (name: string, args: string) => {
      if (name === 'new' || name === 'clear') {
        useLayoutStore.getState().bindSession(leafId, null);
        if (focused) void navigate('/live');
        return;
      }
      void turn((id, draft) => store().runCommand(name, args, id, draft));
    },
    [leafId, focused, navigate, turn, store],
  );

  const interrupt = useCallback(() => {
    pin();
    if (shown) void store().interrupt(shown);
  }, [shown, store]);

  // Escape stops the running turn of the focused pane; Ctrl or Cmd + F opens the find bar.
  useEffect(() => {
    if (!focused || !visible) return;
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'f') {
        if (target?.closest('input, [contenteditable="true"], .cm-editor')) return;
        event.preventDefault();
        setFinding(true);
        return;
      }
      if (event.key !== 'Escape' || event.defaultPrevented || !running) return;
      if (document.querySelector('[role="dialog"]')) return;
      interrupt();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [focused, visible, running, interrupt]);

  const catalogue = useSessionStore((state) => state.commands);
  const commands: CommandEntry[] = useMemo(
    () => [
      { name: 'new', description: t('localCommand.newDescription') },
      { name: 'clear', description: t('localCommand.clearDescription') },
      ...catalogue.flatMap((command) => {
        const name = typeof command.name === 'string' ? command.name : '';
        if (!name || name === 'new' || name === 'clear') return [];
        return [
          {
            name,
            description: typeof command.description === 'string' ? command.description : '',
            source: typeof command.source === 'string' ? command.source : undefined,
          },
        ];
      }),
    ],
    [t, catalogue],
  );

  // A pane showing a session loads its history when it first connects.
  useEffect(() => {
    if (connected && shown) void store().loadHistory(shown);
  }, [connected, shown, store]);

  const handlers: ThreadHandlers = useMemo(
    () => ({
      onRetryHistory: () => {
        if (shown) void store().loadHistory(shown);
      },
      onEditMessage: (messageID, text) => {
        if (shown) void store().editMessage(messageID, text, shown);
      },
      onRevertMessage: (messageID, text) => {
        if (!shown) return;
        void store()
          .revertMessage(messageID, shown)
          .then((reverted) => reverted && usePreferencesStore.getState().setComposerDraft(text));
      },
      onStallAction: (key, action) => {
        if (shown) stallGuard.stallAction(shown, key, action);
      },
      onRecheckReview: (open) => {
        if (shown && !backgroundReviewer().recheckReview(shown, open))
          showErrorToast(t('reviewer.recheckBusy'));
      },
      onArtifactOpen: (artifact) => {
        pin();
        if (shown && artifact.presentation?.mode === 'panel')
          useLayoutStore.getState().presentArtifact(shown, artifact, 'right');
        else store().toggleArtifact(artifact, key);
      },
      onOpenSubagent: (childSessionId) => {
        pin();
        store().setShowAgents(true, key);
        setSubagentFocus((last) => ({ childSessionId, nonce: (last?.nonce ?? 0) + 1 }));
      },
    }),
    [shown, key, store, t],
  );

  // A notebook a Jupyter tool made opens beside the conversation once, when the pane shows.
  useEffect(() => {
    if (!visible) return;
    const notebook = jupyterNotebook(blocks, openedNotebooks.current);
    if (!notebook) return;
    openedNotebooks.current.add(notebook.path);
    store().openArtifact(notebook, key);
  }, [visible, blocks, key, store]);

  const wide = useWideWindow();
  const docked = solo && wide;
  const sidePanel = shownPanel(panel);
  const panelReplaces = sidePanel !== null && !docked;

  const placeholder = readOnly
    ? t('live.placeholder.readOnly')
    : busy
      ? t('live.placeholder.waiting')
      : connecting
        ? t('live.placeholder.starting')
        : connected
          ? chat
            ? t('composer.placeholder.chat')
            : agentMode === 'plan' && planAgent
              ? t('composer.placeholder.plan')
              : t('composer.placeholder.default')
          : t('live.placeholder.disconnected');

  // "#" offers the top-level conversations other than this one, newest first.
  const conversations: ConversationChoice[] = useMemo(
    () =>
      sessions
        .filter((session) => !session.parentId && session.id !== shown)
        .sort((a, b) => (b.updated ?? 0) - (a.updated ?? 0))
        .map((session) => ({
          id: session.id,
          title: session.title || t('live.pane.newConversation'),
        })),
    [sessions, shown, t],
  );
  const loadQuote = useCallback(async (conversation: ConversationChoice) => {
    const client = useSessionStore.getState().agentClient();
    if (!client) return null;
    return quoteMessages(conversation.title, await client.getMessages(conversation.id));
  }, []);

  const emptyDraft = connected && blocks.length === 0 && !shown && !readOnly;
  const loading =
    connected && shown !== null && thread !== undefined && !thread.loaded && blocks.length === 0;
  const pending = interaction !== null;

  return (
    <div
      className="conversation-pane"
      style={{ '--content-zoom': (paneZoom * fontSize) / 13.5 } as React.CSSProperties}
      data-empty={emptyDraft || undefined}
      data-panel-replaces={panelReplaces || undefined}
    >
      <div className="conversation-pane__main" hidden={panelReplaces}>
        <div className="conversation-pane__body">
          <div
            ref={(element) => {
              scroller.current = element;
              setScrollElement(element);
            }}
            className="conversation-pane__scroll"
            onScroll={onScroll}
            data-conversation-scroll
          >
            <div className="conversation-pane__column">
              {!connected && !connecting && (
                <div className="conversation-pane__card">
                  <Plug />
                  <div>
                    <h3>{t('live.runtime.title')}</h3>
                    <p>
                      {t('live.runtime.bodyPrefix')} <code>opencode serve</code>{' '}
                      {t('live.runtime.bodySuffix')}
                    </p>
                    <p className="conversation-pane__muted">{serverUrl}</p>
                  </div>
                  <Button size="sm" onClick={() => void store().connect()}>
                    {t('live.connect')}
                  </Button>
                </div>
              )}
              {focused && firstStart && <StartingAgent step={firstStart} />}
              {focused && slow && !firstStart && (
                <div className="conversation-pane__card">
                  <Loader2 className="spin" />
                  <div>
                    <h3>{t('live.starting.title')}</h3>
                    <p>
                      {runMode.browserMode ? t('live.starting.bodyWeb') : t('live.starting.body')}
                    </p>
                  </div>
                </div>
              )}
              {focused && error && (
                <div className="conversation-pane__error" role="alert">
                  <TriangleAlert />
                  <span>{error}</span>
                </div>
              )}
              {emptyDraft && (
                <div className="conversation-pane__greeting">
                  <HomeGreeting />
                  <StarterGrid onPick={(prompt) => void send(prompt)} />
                </div>
              )}
              {loading && (
                <div className="conversation-pane__skeleton" aria-busy>
                  <span />
                  <span />
                  <span />
                </div>
              )}
              <ConversationThread
                blocks={blocks}
                handlers={readOnly ? {} : handlers}
                workspaceDirectory={folder}
                contextLimit={contextLimit}
                reviewBusy={anyReview}
              />
              {review && shown && (
                <ReviewChip
                  phase={review}
                  onCancel={() => useBackgroundReviewStore.getState().cancelAutoReview(shown)}
                />
              )}
              {busy && (
                <StatusRow
                  blocks={blocks}
                  waiting={pending}
                  starting={sending && !shown}
                  retry={retry}
                  steps={steps}
                />
              )}
            </div>
          </div>
          {!atLatest && (
            <button type="button" className="conversation-pane__latest" onClick={toLatest}>
              <ArrowDown />
              {t('live.latest')}
            </button>
          )}
          <TurnNavigator blocks={blocks} scroller={scrollElement} />
          {!readOnly && <SelectionToolbar scope={scrollElement} folder={folder} />}
          {finding && (
            <FindBar
              scope={scrollElement}
              generation={generation}
              onClose={() => setFinding(false)}
            />
          )}
        </div>
        <div className="conversation-pane__composer">
          <div className="conversation-pane__column">
            {interaction && (
              <InteractionCard
                interaction={interaction.card}
                origin={interaction.origin}
                onAnswer={(requestId, answers) => void store().answerQuestion(requestId, answers)}
                onReject={(requestId) => void store().rejectQuestion(requestId)}
                onPermission={(requestId, reply) => void store().replyPermission(requestId, reply)}
              />
            )}
            <Composer
              key={key}
              draftKey={draftKey}
              disabled={!connected || busy || readOnly}
              working={running}
              onStop={interrupt}
              placeholder={placeholder}
              onSend={(text, files) => void send(text, files)}
              onRunShell={chat ? undefined : runShell}
              onRunCommand={chat ? undefined : runCommand}
              onCompactContext={
                shown && connected && !readOnly && !chat
                  ? () => void store().compactContext(shown)
                  : undefined
              }
              compacting={compacting}
              commands={chat ? [] : commands}
              approvalMode={chat ? undefined : approvalMode}
              onApprovalModeChange={(mode) => void store().setApprovalMode(mode)}
              agentMode={planAgent && !chat ? agentMode : undefined}
              onAgentModeChange={(mode) => store().setAgentMode(mode, key)}
              showModelPicker={connected && !readOnly}
              modelSessionId={key}
              showWorkspaceChip={!shown && !chat}
              chat={chat}
              conversations={conversations}
              loadQuote={loadQuote}
              sessionDir={folder}
              acceptsHandoff={focused}
            />
          </div>
        </div>
      </div>
      <PaneSidePanel
        panel={panel}
        conversationKey={key}
        sessionId={shown}
        directory={folder}
        blocks={blocks}
        docked={docked}
        subagentFocus={subagentFocus}
        onEvaluate={(code) => void send(evaluatePrompt(code))}
      />
    </div>
  );
}
