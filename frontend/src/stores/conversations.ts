// The conversations of the session store: the session list, opening a session and loading its
// history, the threads, sending turns, stopping them, changing sessions, and answering the agent's
// permission requests. Built as a factory over its dependencies so that the rules can be tested
// without a page.
import type { AgentEvent } from '../agent/agentConnection';
import { promptFiles, type Attachment, type ReadFile } from '../agent/attachments';
import type { PromptFile } from '../agent/promptBody';
import type { AgentServerClient } from '../agent/agentServerClient';
import { ApiError, TIMED_OUT } from '../agent/apiError';
import { NOT_CONNECTED } from '../agent/connectionLoop';
import type { MessageRecord, PendingPermission, SessionSummary } from '../agent/records';
import {
  appendBlock,
  lastPrompt,
  emptyThread,
  markWaitingApproval,
  threadFromEvent,
  withToolStatus,
  type Thread,
} from '../agent/threadBlocks';
import { asObject, asText } from '../core/jsonShape';
import {
  agentModeFromHistory,
  explainError,
  historyIsRunning,
  historyRepairBlock,
  isGoalContinuation,
  isSchemaError,
  shownPrompt,
  threadFromHistory,
  type AgentMode,
} from '../agent/threadHistory';
import type { ToolEvent } from '../agent/toolBlock';
import { maskedErrorText } from '../core/maskSecrets';
import { samePath } from '../core/normalizedPath';
import { presentationFromToolCall, type PresentedArtifact } from '../agent/toolArtifacts';
import { RememberedKeys } from '../agent/autoRecorder';
import { isChatFolder } from './draftWorkspaces';
import {
  DRAFT_KEY,
  without,
  type ConversationFields,
  type Flags,
  type SessionView,
  type StoreAccess,
  type WorkspaceBackend,
} from './sessionFields';

export { DRAFT_KEY, type ConversationFields, type Flags } from './sessionFields';

export const SEND_RETRY_MS = 600;
export const CONNECTION_POLL_MS = 100;
export const PARTIAL_OUTPUT_MS = 250;
export const SEQUENCE_SESSIONS = 500;
export const REVERT_ATTEMPTS = 5;
export const REVERT_WAIT_MS = 200;
export const REVERT_FAILED = 'Failed to revert the message.';
export const ROOT_STEPS = 10;
export const SOURCE_NOT_CONNECTED = 'The source workspace is not connected.';

interface PartialOutput {
  sessionId: string;
  appliedAt: number;
  waiting?: ToolEvent;
  timer?: ReturnType<typeof setTimeout>;
}

export type PermissionReply = 'once' | 'always' | 'reject';

export interface ConversationOps {
  refreshSessions: () => Promise<void>;
  openSession: (id: string) => Promise<void>;
  loadHistory: (id: string) => Promise<void>;
  reconcileRunning: () => Promise<void>;
  renameSession: (id: string, title: string) => Promise<boolean>;
  moveSessionToWorkspace: (id: string, folder: string) => Promise<boolean>;
  setSessionArchived: (id: string, archived: boolean) => Promise<boolean>;
  deleteSession: (id: string) => Promise<void>;
  sendPrompt: (
    text: string,
    sessionId?: string,
    draftKey?: string,
    attachments?: Attachment[],
  ) => Promise<string | null>;
  runShell: (command: string, sessionId?: string, draftKey?: string) => Promise<void>;
  runCommand: (name: string, args: string, sessionId?: string, draftKey?: string) => Promise<void>;
  revertMessage: (messageID: string, sessionId?: string) => Promise<boolean>;
  editMessage: (messageID: string, text: string, sessionId?: string) => Promise<void>;
  compactContext: (sessionId?: string) => Promise<void>;
  interrupt: (sessionId?: string) => Promise<void>;
  answerQuestion: (requestId: string, answers: string[][]) => Promise<void>;
  rejectQuestion: (requestId: string) => Promise<void>;
  replyPermission: (requestId: string, reply: PermissionReply) => Promise<void>;
  setSessionModel: (key: string, model: string) => void;
  clearSessionModel: (key: string) => void;
  setSessionVariant: (key: string, variant: string) => void;
  setReasoningVariant: (variant: string | null) => void;
  setAgentMode: (mode: AgentMode, key?: string) => void;
}

export type TurnClient = Pick<
  AgentServerClient,
  | 'createSession'
  | 'sendPrompt'
  | 'abortSession'
  | 'replyPermission'
  | 'listSessions'
  | 'getMessages'
  | 'listQuestions'
  | 'listPermissions'
  | 'renameSession'
  | 'moveSession'
  | 'setSessionArchived'
  | 'deleteSession'
  | 'runShell'
  | 'runCommand'
  | 'revert'
  | 'compactSession'
  | 'answerQuestion'
  | 'rejectQuestion'
  | 'forkSession'
  | 'appendTextPart'
>;

export interface ConversationTexts {
  interrupted: string;
  done: string;
  unfinished: string;
  sendFailed: (message: string) => string;
  loadFailed: (message: string) => string;
  compactWhileRunning: string;
  compactFailed: string;
  compacted: string;
  imagesUnsent: (names: string) => string;
  deviceRevoked: string;
  /** The abort of a Stop was not answered in time; the turn was ended here. */
  stopUnanswered: string;
}

export interface ConversationDeps extends StoreAccess {
  client: () => TurnClient | null;
  /** The extra client streaming a folder other than the workspace, when one is open. */
  streamClient?: (folder: string) => TurnClient | null;
  /** How many extra clients stream other folders. */
  streamCount?: () => number;
  /**
   * With an external agent as the runtime: the agent-server client kept beside it, whose
   * sessions the agent does not know are shown read-only.
   */
  besideClient?: () => TurnClient | null;
  /** Signs the computer out of the maker's service, with the notice the sign-in screen shows. */
  signOut?: (notice: string) => void;
  /** Asks the ssh session store to connect to a host the agent is about to use. */
  sshConnect?: (host: string) => void;
  /** The conversation's remembered scroll position moves from one key to another. */
  carryScroll?: (from: string, to: string) => void;
  /** Shows a file the agent presented in a panel of the session's Screen, or a new Screen. */
  presentArtifact?: (sessionId: string, presented: PresentedArtifact) => void;
  mode: { desktop: boolean; browserMode: boolean };
  backend: Pick<WorkspaceBackend, 'setWorkspace' | 'kernelReset' | 'markSession'>;
  connectRetry: () => Promise<boolean>;
  /** Moves the runtime to a draft's folder before its first turn; throws when it could not. */
  enterDraftFolder: (key: string) => Promise<void>;
  /** The catalogue load in progress, if any: histories wait for its slash commands. */
  catalogLoading: () => Promise<void> | null;
  /** Runs "/new" and "/clear": a fresh draft in the same folder. */
  startDraftInCurrentWorkspace: (key: string) => void;
  showError: (text: string) => void;
  showSuccess: (text: string) => void;
  /** Reads an attached workspace file. */
  readFile: ReadFile;
  saveReasoningVariant: (variant: string | null) => void;
  /** Writes the per-conversation model and variant choices to local storage. */
  saveChoices: (models: Record<string, string>, variants: Record<string, string>) => void;
  /**
   * Events of a background review still running, and the server's echo of a stored review
   * result: neither marks a conversation running.
   */
  quietEvent?: (event: AgentEvent) => boolean;
  /** A background review still running: its failure ends the review, not a turn. */
  isRunningReview?: (sessionId: string) => boolean;
  /** A deleted conversation's background review stops. */
  onDeleted?: (sessionId: string) => void;
  log: (line: string) => void;
  errorText: (error: unknown) => string;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
  text: ConversationTexts;
}

export function initialConversationFields(): ConversationFields {
  return {
    sessions: [],
    sessionsStatus: 'idle',
    sessionParents: {},
    readOnlySessions: {},
    currentId: null,
    threads: {},
    draftWorkspaces: {},
    sending: false,
    sendingSessions: {},
    runningSessions: {},
    shellTurns: {},
    stepCounts: {},
    retryNotices: {},
    compactingSessions: {},
    questions: [],
    permissions: [],
    sessionAgents: {},
    panes: {},
    sessionModels: {},
    sessionVariants: {},
    reasoningVariant: null,
  };
}

/**
 * Whether a failed request provably never reached the server. A refused connection makes fetch
 * fail with a TypeError before anything is sent; a timeout or an answer of the server may mean
 * the prompt arrived, and sending it again would run the turn twice.
 */
export function neverReachedServer(error: unknown): boolean {
  if (error instanceof ApiError) return false;
  if (error instanceof Error && error.message === TIMED_OUT) return false;
  return error instanceof TypeError;
}

function anyFlag(flags: Flags): boolean {
  return Object.keys(flags).length > 0;
}

function newestFirst(sessions: SessionSummary[]): SessionSummary[] {
  const time = (session: SessionSummary) => session.updated ?? session.created ?? 0;
  return sessions.slice().sort((a, b) => time(b) - time(a));
}

const permissionIdentity = (permission: PendingPermission) =>
  [permission.sessionId, permission.action, permission.resources.join('|')].join('|');

/** Replaces entries with the same request id and adds the rest. */
function mergeByRequest<T extends { requestId: string }>(current: T[], incoming: T[]): T[] {
  const ids = new Set(incoming.map((entry) => entry.requestId));
  return [...current.filter((entry) => !ids.has(entry.requestId)), ...incoming];
}

export interface ModelChoice {
  agent?: string;
  model?: string;
  variant?: string;
}

function hasAgent(agents: unknown[], name: string): boolean {
  return agents.some(
    (agent) =>
      typeof agent === 'object' && agent !== null && (agent as { name?: unknown }).name === name,
  );
}

/**
 * The agent, model and variant a conversation's turn is sent with. No model is sent when the
 * agent has its own configured one and the conversation pinned none.
 */
export function resolveModelChoice(state: SessionView, key: string, folder: string | null) {
  const offered = (model: string) =>
    state.providers.length === 0 ||
    state.providers.some((provider) =>
      provider.models.some((entry) => `${provider.id}/${entry.id}` === model),
    );
  const stored = state.sessionModels[key];
  const pinned = stored !== undefined && offered(stored) ? stored : undefined;
  const mode = state.sessionAgents[key] ?? 'build';
  const agentName = isChatFolder(folder) ? 'chat' : mode === 'plan' ? 'plan' : 'build';
  const known = hasAgent(state.agents, agentName);
  const choice: ModelChoice = {};
  if (isChatFolder(folder)) choice.agent = 'chat';
  else if (mode === 'plan' && hasAgent(state.agents, 'plan')) choice.agent = 'plan';
  if (pinned === undefined && known && state.agentModels[agentName]) return choice;
  const model = pinned ?? state.defaultModel ?? undefined;
  if (!model) return choice;
  choice.model = model;
  const variant =
    key in state.sessionVariants ? state.sessionVariants[key] : (state.reasoningVariant ?? null);
  const [providerId, ...rest] = model.split('/');
  const variants =
    state.providers
      .find((provider) => provider.id === providerId)
      ?.models.find((entry) => entry.id === rest.join('/'))?.variants ?? [];
  if (variant && variants.includes(variant)) choice.variant = variant;
  return choice;
}

export function createConversations(deps: ConversationDeps) {
  const { get, set, log } = deps;
  const interrupted = new Set<string>();
  /** Each session's latest event, by a page-wide count: tells whether a turn started streaming. */
  const lastEvent = new Map<string, number>();
  /** When each session's prompt went out, until its first token is logged. */
  const sentAt = new Map<string, number>();
  let events = 0;
  let refreshes = 0;
  let opens = 0;

  function updateThread(key: string, change: (thread: Thread) => Thread): void {
    const threads = get().threads;
    const thread = threads[key] ?? emptyThread();
    const changed = change(thread);
    if (changed !== thread || !(key in threads)) set({ threads: { ...threads, [key]: changed } });
  }

  function setSending(key: string, on: boolean): void {
    const current = get().sendingSessions;
    const sendingSessions = on ? { ...current, [key]: true as const } : without(current, key);
    set({ sendingSessions, sending: anyFlag(sendingSessions) });
  }

  function setRunning(sessionId: string, on: boolean): void {
    const current = get().runningSessions;
    if (on === sessionId in current) return;
    set({
      runningSessions: on ? { ...current, [sessionId]: true } : without(current, sessionId),
    });
  }

  function stopRunning(sessionId: string): void {
    setRunning(sessionId, false);
    const { shellTurns, stepCounts } = get();
    set({ shellTurns: without(shellTurns, sessionId), stepCounts: without(stepCounts, sessionId) });
  }

  const folderOf = (sessionId: string) =>
    get().sessions.find((session) => session.id === sessionId)?.directory;

  /** Sub-agents run in their parent's folder: the root session decides which client serves. */
  function rootOf(sessionId: string): string {
    let root = sessionId;
    for (let step = 0; step < ROOT_STEPS; step++) {
      const parent = get().sessionParents[root];
      if (parent === undefined) break;
      root = parent;
    }
    return root;
  }

  function clientFor(sessionId: string): TurnClient | null {
    const main = deps.client();
    if (!main) return null;
    const root = rootOf(sessionId);
    if (get().readOnlySessions[root]) return deps.besideClient?.() ?? main;
    const folder = folderOf(root);
    const workspace = get().workspace;
    if (folder && !(workspace && samePath(folder, workspace)))
      return deps.streamClient?.(folder) ?? main;
    return main;
  }

  /** Everything kept under the draft's key now belongs to the new session. */
  function moveDraft(draftKey: string, sessionId: string): void {
    const state = get();
    const moved = <T>(map: Record<string, T>): Record<string, T> => {
      const copy = without(map, draftKey);
      if (draftKey in map) copy[sessionId] = map[draftKey]!;
      return copy;
    };
    const sendingSessions = without(state.sendingSessions, draftKey);
    sendingSessions[sessionId] = true;
    const sessionModels = moved(state.sessionModels);
    const sessionVariants = moved(state.sessionVariants);
    // The new session holds nothing the draft does not show; reading its history now could race
    // the server storing the prompt and replace the echoed message with an empty one.
    const threads = moved(state.threads);
    if (threads[sessionId]) threads[sessionId] = { ...threads[sessionId], loaded: true };
    set({
      threads,
      sessionAgents: moved(state.sessionAgents),
      panes: moved(state.panes),
      sendingSessions,
      sessionModels,
      sessionVariants,
      draftWorkspaces: without(state.draftWorkspaces, draftKey),
      currentId: sessionId,
    });
    deps.saveChoices(sessionModels, sessionVariants);
    deps.carryScroll?.(`chat:${draftKey}`, `chat:${sessionId}`);
  }

  async function createSession(client: TurnClient): Promise<string> {
    try {
      return await client.createSession();
    } catch {
      await deps.sleep(SEND_RETRY_MS);
      return client.createSession();
    }
  }

  async function postPrompt(
    client: TurnClient,
    sessionId: string,
    text: string,
    choice: ModelChoice,
    files: PromptFile[],
  ): Promise<void> {
    const send = () =>
      client.sendPrompt(
        sessionId,
        text,
        choice.agent,
        choice.model,
        choice.variant,
        files.length > 0 ? files : undefined,
      );
    try {
      await send();
    } catch (error) {
      if (!neverReachedServer(error)) throw error;
      log(`send POST refused, retrying → ${sessionId}`);
      await deps.sleep(SEND_RETRY_MS);
      await send();
    }
  }

  async function refreshSessions(): Promise<void> {
    const client = deps.client();
    if (!client) return;
    const call = ++refreshes;
    set({ sessionsStatus: 'loading' });
    try {
      const beside = get().runtimeKind === 'acp' ? (deps.besideClient?.() ?? null) : null;
      const [own, others] = await Promise.all([
        client.listSessions(),
        beside ? beside.listSessions() : Promise.resolve([]),
      ]);
      if (call !== refreshes || client !== deps.client()) return;
      const known = new Set(own.map((session) => session.id));
      const readOnly = others.filter((session) => !known.has(session.id));
      const sessions = [...own, ...readOnly];
      const sessionParents = { ...get().sessionParents };
      for (const session of sessions)
        if (session.parentId !== undefined) sessionParents[session.id] = session.parentId;
      set({
        sessions: newestFirst(sessions),
        sessionParents,
        readOnlySessions: Object.fromEntries(readOnly.map((session) => [session.id, true])),
        sessionsStatus: 'ready',
      });
    } catch {
      if (call === refreshes) set({ sessionsStatus: 'error' });
    }
  }

  interface Turn {
    /** What the thread shows as the user's message. */
    echo: string;
    /** Makes the request; `choice` is the conversation's agent, model and variant. */
    request: (client: TurnClient, id: string, choice: ModelChoice) => Promise<void>;
    /** Shell and command turns run while their request is open. */
    runsDuringRequest: boolean;
    shellTurn: boolean;
  }

  /** Whether events of the session arrived since `mark` (its event number before a request). */
  const heardSince = (sessionId: string, mark: number) => (lastEvent.get(sessionId) ?? 0) > mark;

  async function sendTurn(turn: Turn, sessionId?: string, draftKey?: string) {
    const client = deps.client();
    if (!client) {
      set({ error: NOT_CONNECTED });
      return null;
    }
    const key = sessionId ?? draftKey ?? get().currentId ?? DRAFT_KEY;
    if (get().sendingSessions[key]) return null;
    setSending(key, true);
    if (!isGoalContinuation(turn.echo))
      updateThread(key, (thread) => appendBlock(thread, { kind: 'user', text: turn.echo }));
    let sending = key;
    try {
      let id = sessionId ?? (draftKey === undefined ? get().currentId : null);
      const folder = id ? (folderOf(id) ?? get().workspace) : (get().draftWorkspaces[key] ?? null);
      const choice = resolveModelChoice(get(), key, folder);
      if (!id) {
        await deps.enterDraftFolder(key);
        id = await createSession(deps.client() ?? client);
        moveDraft(key, id);
        sending = id;
        void refreshSessions();
      }
      interrupted.delete(id);
      log(`turn → ${id}`);
      set({ stepCounts: without(get().stepCounts, id) });
      const current = clientFor(id) ?? client;
      if (turn.runsDuringRequest) {
        setRunning(id, true);
        if (turn.shellTurn) set({ shellTurns: { ...get().shellTurns, [id]: true } });
        const mark = lastEvent.get(id) ?? 0;
        try {
          await turn.request(current, id, choice);
        } catch (error) {
          if (!heardSince(id, mark)) {
            stopRunning(id);
            throw error;
          }
          log(`turn POST dropped mid-turn, still running → ${id}`);
          return id;
        }
        setRunning(id, false);
      } else {
        if (choice.model !== undefined && get().sessionModels[id] !== choice.model)
          setSessionModel(id, choice.model);
        log(`send POST → ${id} (streams=${deps.streamCount?.() ?? 0})`);
        const started = deps.now();
        await turn.request(current, id, choice);
        log(`send POST ok ${id} ${deps.now() - started}ms`);
        sentAt.set(id, deps.now());
        setRunning(id, true);
      }
      log('turn OK');
      return id;
    } catch (error) {
      const message = deps.errorText(error);
      log(`turn FAILED: ${message}`);
      set({ error: message });
      updateThread(sending, (thread) =>
        appendBlock(thread, {
          kind: 'status-line',
          text: deps.text.sendFailed(message),
          tone: 'error',
        }),
      );
      return sessionId ?? get().currentId;
    } finally {
      setSending(sending, false);
    }
  }

  async function sendPrompt(
    text: string,
    sessionId?: string,
    draftKey?: string,
    attachments: Attachment[] = [],
  ): Promise<string | null> {
    return sendEchoed(text, text, sessionId, draftKey, attachments);
  }

  /** A prompt turn whose thread shows `echo` in place of the text sent. */
  async function sendEchoed(
    echo: string,
    text: string,
    sessionId?: string,
    draftKey?: string,
    attachments: Attachment[] = [],
  ): Promise<string | null> {
    while (get().modelSwitching) await deps.sleep(CONNECTION_POLL_MS);
    return sendTurn(
      {
        echo,
        request: async (client, id, choice) => {
          const { files, unsent } = await promptFiles(attachments, deps.readFile);
          if (unsent.length > 0) deps.showError(deps.text.imagesUnsent(unsent.join(', ')));
          await postPrompt(client, id, text, choice, files);
        },
        runsDuringRequest: false,
        shellTurn: false,
      },
      sessionId,
      draftKey,
    );
  }

  function primaryAgent(): string {
    for (const agent of get().agents) {
      const entry = agent as { name?: unknown; mode?: unknown };
      if (entry.mode === 'primary' && typeof entry.name === 'string') return entry.name;
    }
    return 'build';
  }

  async function runShell(command: string, sessionId?: string, draftKey?: string) {
    await sendTurn(
      {
        echo: `! ${command}`,
        request: (client, id) => client.runShell(id, command, primaryAgent()),
        runsDuringRequest: true,
        shellTurn: true,
      },
      sessionId,
      draftKey,
    );
  }

  async function runCommand(name: string, args: string, sessionId?: string, draftKey?: string) {
    if (name === 'new' || name === 'clear') {
      deps.startDraftInCurrentWorkspace(draftKey ?? DRAFT_KEY);
      return;
    }
    const trimmed = args.trim();
    await sendTurn(
      {
        echo: trimmed === '' ? `/${name}` : `/${name} ${trimmed}`,
        request: (client, id) => client.runCommand(id, name, trimmed === '' ? undefined : trimmed),
        runsDuringRequest: true,
        shellTurn: false,
      },
      sessionId,
      draftKey,
    );
  }

  async function revertMessage(messageID: string, sessionId?: string): Promise<boolean> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return false;
    if (get().runningSessions[id]) await interrupt(id);
    let failure: unknown;
    for (let attempt = 0; attempt < REVERT_ATTEMPTS; attempt++) {
      try {
        await client.revert(id, messageID);
        updateThread(id, (thread) => {
          const at = thread.blocks.findIndex(
            (block) => block.kind === 'user' && block.messageID === messageID,
          );
          return at < 0 ? thread : { ...thread, blocks: thread.blocks.slice(0, at), index: {} };
        });
        return true;
      } catch (error) {
        failure = error;
        await deps.sleep(REVERT_WAIT_MS);
      }
    }
    const text = failure instanceof Error && failure.message ? failure.message : '';
    set({ error: text || REVERT_FAILED });
    return false;
  }

  async function editMessage(messageID: string, text: string, sessionId?: string) {
    const id = sessionId ?? get().currentId;
    if (!id || !(await revertMessage(messageID, id))) return;
    await sendPrompt(text, id);
  }

  async function compactContext(sessionId?: string): Promise<void> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return;
    if (get().runningSessions[id]) {
      deps.showError(deps.text.compactWhileRunning);
      return;
    }
    set({ compactingSessions: { ...get().compactingSessions, [id]: true } });
    const model = asObject(get().sessions.find((session) => session.id === id)?.model);
    try {
      await client.compactSession(id, asText(model?.providerID), asText(model?.modelID));
    } catch (error) {
      set({
        compactingSessions: without(get().compactingSessions, id),
        error: deps.errorText(error),
      });
      deps.showError(deps.text.compactFailed);
    }
  }

  /** Removes the pending question and answers the client of its session. */
  function takeQuestion(requestId: string): TurnClient | null {
    const asked = get().questions.find((question) => question.requestId === requestId);
    const client = asked ? clientFor(asked.sessionId) : null;
    if (asked && client)
      set({ questions: get().questions.filter((question) => question !== asked) });
    return client;
  }

  async function answerQuestion(requestId: string, answers: string[][]): Promise<void> {
    const client = takeQuestion(requestId);
    if (!client) return;
    await client.answerQuestion(requestId, answers).catch((error: unknown) => {
      set({ error: deps.errorText(error) });
    });
  }

  async function rejectQuestion(requestId: string): Promise<void> {
    const client = takeQuestion(requestId);
    if (!client) return;
    await client.rejectQuestion(requestId).catch((error: unknown) => {
      set({ error: deps.errorText(error) });
    });
  }

  function setSessionModel(key: string, model: string): void {
    const sessionModels = { ...get().sessionModels, [key]: model };
    set({ sessionModels });
    deps.saveChoices(sessionModels, get().sessionVariants);
  }

  function clearSessionModel(key: string): void {
    const sessionModels = without(get().sessionModels, key);
    set({ sessionModels });
    deps.saveChoices(sessionModels, get().sessionVariants);
  }

  function setSessionVariant(key: string, variant: string): void {
    const sessionVariants = { ...get().sessionVariants, [key]: variant };
    set({ sessionVariants });
    deps.saveChoices(get().sessionModels, sessionVariants);
  }

  function setReasoningVariant(variant: string | null): void {
    set({ reasoningVariant: variant });
    deps.saveReasoningVariant(variant);
  }

  function setAgentMode(mode: AgentMode, key?: string): void {
    const target = key ?? get().currentId ?? DRAFT_KEY;
    set({ sessionAgents: { ...get().sessionAgents, [target]: mode } });
  }

  /** Waits for a connect loop in progress, or starts one; answers whether it is now connected. */
  async function connected(): Promise<boolean> {
    if (get().status === 'ready') return true;
    if (get().status === 'connecting') {
      while (get().status === 'connecting') await deps.sleep(CONNECTION_POLL_MS);
      return get().status === 'ready';
    }
    return deps.connectRetry();
  }

  function applyHistory(id: string, messages: MessageRecord[]): void {
    const thread = threadFromHistory(messages, get().commands, deps.text);
    set({
      threads: { ...get().threads, [id]: thread },
      sessionAgents: { ...get().sessionAgents, [id]: agentModeFromHistory(messages) },
    });
  }

  async function historyOf(client: TurnClient, id: string): Promise<MessageRecord[]> {
    const messages = await client.getMessages(id);
    const catalogue = deps.catalogLoading();
    if (catalogue && get().commands.length === 0) await catalogue.catch(() => undefined);
    return messages;
  }

  function needsHistory(id: string): boolean {
    const thread = get().threads[id];
    return !thread?.loaded || thread.historyError !== undefined;
  }

  async function moveToSessionFolder(call: number, folder: string): Promise<boolean> {
    set({ switching: true });
    try {
      if (deps.mode.browserMode) {
        set({ webWorkspace: folder, workspace: folder });
      } else {
        try {
          await deps.backend.setWorkspace(folder);
        } catch (error) {
          if (call === opens)
            set({
              error: `Could not open ${folder}, the folder this conversation works in (${deps.errorText(error)}). Its files will not open until that folder is reachable.`,
            });
          return false;
        }
        await deps.backend.kernelReset().catch(() => undefined);
      }
      const ok = await deps.connectRetry();
      return ok && call === opens;
    } finally {
      set({ switching: false });
    }
  }

  async function openSession(id: string): Promise<void> {
    const call = ++opens;
    set({ currentId: id });
    if (!deps.client()) return;
    const folder = folderOf(id);
    const workspace = get().workspace;
    if (folder && !(workspace && samePath(folder, workspace))) {
      if (!(await moveToSessionFolder(call, folder))) return;
    }
    const client = deps.client();
    if (!client) return;
    if (folder) deps.backend.markSession(id).catch(() => undefined);
    void Promise.all([client.listQuestions(), client.listPermissions()]).then(
      ([questions, permissions]) =>
        set({
          questions: mergeByRequest(get().questions, questions),
          permissions: mergeByRequest(get().permissions, permissions),
        }),
      () => undefined,
    );
    void reconcileRunning();
    if (!needsHistory(id)) return;
    if (!(await connected()) || get().currentId !== id || call !== opens) return;
    try {
      const messages = await historyOf(deps.client() ?? client, id);
      if (call !== opens) return;
      applyHistory(id, messages);
      if (historyIsRunning(messages, get().runtimeStartedAt)) setRunning(id, true);
    } catch (error) {
      if (get().currentId !== id) return;
      const message = deps.errorText(error);
      set({
        threads: {
          ...get().threads,
          [id]: {
            ...emptyThread(),
            historyError: message,
            blocks: [
              {
                kind: 'status-line',
                text: deps.text.loadFailed(message),
                tone: 'error',
                retry: true,
              },
            ],
          },
        },
      });
    }
  }

  async function loadHistory(id: string): Promise<void> {
    const client = clientFor(id);
    if (!client || !needsHistory(id)) return;
    try {
      const messages = await historyOf(client, id);
      applyHistory(id, messages);
      if (historyIsRunning(messages, get().runtimeStartedAt)) setRunning(id, true);
    } catch {
      // The focused pane's open reports failures; a side pane tries again on its next load.
    }
  }

  async function reconcileRunning(): Promise<void> {
    if (!deps.client()) return;
    await Promise.all(
      Object.keys(get().runningSessions).map(async (id) => {
        try {
          const messages = await clientFor(id)!.getMessages(id);
          const last = messages.at(-1);
          if (last?.role !== 'assistant' || last.completed === undefined) return;
          if (!get().runningSessions[id]) return;
          log(`reconcile: missed idle for ${id} — unlocking`);
          stopRunning(id);
          applyHistory(id, messages);
        } catch {
          // The next reconciliation tries again.
        }
      }),
    );
  }

  function changeSession(id: string, change: (session: SessionSummary) => SessionSummary): void {
    set({
      sessions: get().sessions.map((session) => (session.id === id ? change(session) : session)),
    });
  }

  async function renameSession(id: string, title: string): Promise<boolean> {
    const client = clientFor(id);
    const trimmed = title.trim();
    const session = get().sessions.find((entry) => entry.id === id);
    if (!client || trimmed === '' || !session || session.title === trimmed) return false;
    try {
      await client.renameSession(id, trimmed);
    } catch (error) {
      set({ error: deps.errorText(error) });
      return false;
    }
    changeSession(id, (entry) => ({ ...entry, title: trimmed }));
    return true;
  }

  async function moveSessionToWorkspace(id: string, folder: string): Promise<boolean> {
    const client = clientFor(id);
    if (!client) return false;
    try {
      await client.moveSession(id, folder);
    } catch (error) {
      set({ error: deps.errorText(error) });
      return false;
    }
    changeSession(id, (entry) => ({ ...entry, directory: folder }));
    void refreshSessions();
    return true;
  }

  async function setSessionArchived(id: string, archived: boolean): Promise<boolean> {
    const client = clientFor(id);
    if (!client) return false;
    try {
      await client.setSessionArchived(id, archived);
    } catch (error) {
      set({ error: deps.errorText(error) });
      return false;
    }
    set({ sessions: get().sessions.filter((session) => session.id !== id) });
    if (!archived) void refreshSessions();
    return true;
  }

  async function deleteSession(id: string): Promise<void> {
    const client = clientFor(id);
    if (client) {
      try {
        await client.deleteSession(id);
      } catch (error) {
        set({ error: deps.errorText(error) });
      }
    }
    stopRunning(id);
    deps.onDeleted?.(id);
    const state = get();
    set({
      sessions: state.sessions.filter((session) => session.id !== id),
      threads: without(state.threads, id),
      sessionAgents: without(state.sessionAgents, id),
      panes: without(state.panes, id),
      currentId: state.currentId === id ? null : state.currentId,
    });
  }

  async function interrupt(sessionId?: string): Promise<void> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return;
    // Its sub-agents stop with it: their idle events must not count as finished turns either.
    const stopped = [
      id,
      ...Object.keys(get().sessionParents).filter((child) => child !== id && rootOf(child) === id),
    ];
    for (const session of stopped) interrupted.add(session);
    try {
      await client.abortSession(id);
    } catch (error) {
      // A server that does not answer the stop in time cannot be trusted to end the turn: it ends
      // here, and the user is told that the server may still be working.
      if (error instanceof Error && error.message === TIMED_OUT)
        deps.showError(deps.text.stopUnanswered);
      else {
        for (const session of stopped) interrupted.delete(session);
        set({ error: deps.errorText(error) });
        return;
      }
    }
    for (const session of stopped) {
      stopRunning(session);
      if (session in get().threads)
        updateThread(session, (thread) =>
          withToolStatus(thread, ['running', 'waiting-approval'], 'pending'),
        );
    }
    updateThread(id, (thread) =>
      appendBlock(thread, { kind: 'status-line', text: deps.text.interrupted, tone: 'error' }),
    );
    const gone = new Set(stopped);
    set({
      questions: get().questions.filter((question) => !gone.has(question.sessionId)),
      permissions: get().permissions.filter((permission) => !gone.has(permission.sessionId)),
    });
  }

  async function replyPermission(requestId: string, reply: PermissionReply): Promise<void> {
    const asked = get().permissions.find((permission) => permission.requestId === requestId);
    const client = asked ? clientFor(asked.sessionId) : null;
    if (!client || !asked) return;
    // The agent can ask the same thing twice; one answer settles every copy.
    const identity = permissionIdentity(asked);
    const same = get().permissions.filter(
      (permission) => permissionIdentity(permission) === identity,
    );
    set({ permissions: get().permissions.filter((permission) => !same.includes(permission)) });
    const results = await Promise.allSettled(
      same.map((permission) => client.replyPermission(permission.requestId, reply)),
    );
    for (const result of results) {
      if (result.status === 'fulfilled') continue;
      // A request the server no longer knows was settled elsewhere.
      if (result.reason instanceof ApiError && result.reason.status === 404) continue;
      set({ error: deps.errorText(result.reason) });
      return;
    }
  }

  const ACTIVITY = new Set<AgentEvent['type']>([
    'text.updated',
    'reasoning.updated',
    'step.updated',
    'tool.updated',
    'session.retry',
    'question.asked',
    'permission.asked',
  ]);

  function noteAgent(event: Extract<AgentEvent, { type: 'message.agent' }>): void {
    const { sessionId, messageID, agent } = event;
    if (messageID !== undefined) {
      updateThread(sessionId, (thread) => {
        for (let at = thread.blocks.length - 1; at >= 0; at--) {
          const block = thread.blocks[at]!;
          if (block.kind !== 'user') continue;
          if (block.messageID !== undefined) return thread;
          const blocks = thread.blocks.slice();
          blocks[at] = { ...block, messageID };
          return { ...thread, blocks };
        }
        return thread;
      });
    }
    if ((agent === 'plan' || agent === 'build') && get().sessionAgents[sessionId] !== agent)
      set({ sessionAgents: { ...get().sessionAgents, [sessionId]: agent } });
  }

  function noteChild(parent: string, child: string | undefined): void {
    if (child === undefined || get().sessionParents[child] === parent) return;
    set({ sessionParents: { ...get().sessionParents, [child]: parent } });
    void refreshSessions();
  }

  /** Partial output of a running call is applied at most every PARTIAL_OUTPUT_MS. */
  const partials = new Map<string, PartialOutput>();

  function stopPartials(sessionId: string): void {
    for (const [callId, entry] of partials) {
      if (entry.sessionId !== sessionId) continue;
      if (entry.timer !== undefined) clearTimeout(entry.timer);
      partials.delete(callId);
    }
  }

  /** Whether this update waits for its turn instead of being applied now. */
  function heldBack(event: ToolEvent): boolean {
    const entry = partials.get(event.callId);
    if (event.status !== 'running' || event.partialOutput === undefined) {
      if (entry?.timer !== undefined) clearTimeout(entry.timer);
      partials.delete(event.callId);
      return false;
    }
    const now = deps.now();
    if (!entry || now - entry.appliedAt >= PARTIAL_OUTPUT_MS) {
      if (entry?.timer !== undefined) clearTimeout(entry.timer);
      partials.set(event.callId, { sessionId: event.sessionId, appliedAt: now });
      return false;
    }
    entry.waiting = event;
    entry.timer ??= setTimeout(
      () => {
        entry.timer = undefined;
        const waiting = entry.waiting;
        entry.waiting = undefined;
        if (!waiting || partials.get(waiting.callId) !== entry) return;
        entry.appliedAt = deps.now();
        applyToThread(waiting);
      },
      entry.appliedAt + PARTIAL_OUTPUT_MS - now,
    );
    return true;
  }

  function applyToThread(event: AgentEvent): void {
    const { sessionId } = event;
    updateThread(sessionId, (thread) => {
      const changed = threadFromEvent(thread, event, {
        doneText: deps.text.done,
        shellTurn: sessionId in get().shellTurns,
        now: deps.now,
      });
      return changed.loaded ? changed : { ...changed, loaded: true };
    });
  }

  /** After the model refused the stored history, show where it broke and what to go back to. */
  async function checkHistory(sessionId: string): Promise<void> {
    const client = clientFor(sessionId);
    if (!client) return;
    try {
      const messages = await client.getMessages(sessionId);
      updateThread(sessionId, (thread) => {
        const last = thread.blocks.at(-1);
        if (last?.kind !== 'status-line' || last.tone !== 'error') return thread;
        const blocks = thread.blocks.filter((block) => block.kind !== 'history-repair');
        return { ...thread, blocks: [...blocks, historyRepairBlock(messages)], index: {} };
      });
    } catch {
      // The error line stays; the next failure checks again.
    }
  }

  function turnFailed(event: Extract<AgentEvent, { type: 'error' }>): void {
    const { sessionId } = event;
    stopPartials(sessionId);
    if (sessionId !== '' && deps.isRunningReview?.(sessionId)) {
      stopRunning(sessionId);
      set({ retryNotices: without(get().retryNotices, sessionId) });
      return;
    }
    if (interrupted.has(sessionId)) return;
    let text: string;
    let canResend = !isSchemaError(event.message);
    if (event.httpStatus === 401) {
      // The maker's service no longer knows this device: nothing works until it signs in again.
      text = deps.text.deviceRevoked;
      deps.signOut?.(text);
      canResend = false;
    } else if (event.httpStatus === 402 || event.httpStatus === 403) {
      text = event.message;
      canResend = false;
    } else {
      text = explainError(event.message, get().retryNotices[sessionId]?.action);
    }
    if (sessionId === '') {
      set({ error: text });
      return;
    }
    stopRunning(sessionId);
    set({ retryNotices: without(get().retryNotices, sessionId) });
    updateThread(sessionId, (thread) => {
      const resend = canResend ? lastPrompt(thread.blocks) : undefined;
      return appendBlock(thread, {
        kind: 'status-line',
        text,
        tone: 'error',
        ...(resend ? { resend } : {}),
      });
    });
    if (isSchemaError(event.message)) void checkHistory(sessionId);
  }

  function logEvent(event: AgentEvent): void {
    if (event.type === 'text.updated' || event.type === 'reasoning.updated') return;
    if (event.type === 'tool.updated' && event.status === 'running') return;
    const session = event.sessionId === '' ? '' : ` ${event.sessionId}`;
    const message = event.type === 'error' ? `: ${maskedErrorText(event.message)}` : '';
    log(`event ← ${event.type}${session}${message}`);
  }

  function noteFirstToken(event: AgentEvent): void {
    if (event.type !== 'text.updated' && event.type !== 'reasoning.updated') return;
    const sent = sentAt.get(event.sessionId);
    if (sent === undefined) return;
    sentAt.delete(event.sessionId);
    log(`first token ← ${event.sessionId} ${deps.now() - sent}ms`);
  }

  /** Tool calls whose ssh host was handed to the ssh session store. */
  const sshCalls = new RememberedKeys();

  function noteSsh(event: ToolEvent): void {
    if (event.tool !== 'ssh_connect' || (event.status !== 'running' && event.status !== 'pending'))
      return;
    const host = asText(asObject(event.input)?.host)?.trim();
    if (!host || sshCalls.has(event.callId)) return;
    sshCalls.add(event.callId);
    deps.sshConnect?.(host);
  }

  /** Session and call of every panel shown, so that a repeated event does not show it twice. */
  const presented = new RememberedKeys();

  function notePresentation(event: ToolEvent): void {
    const presentation = presentationFromToolCall(event);
    if (presentation?.mode !== 'panel') return;
    const key = `${event.sessionId}:${event.callId}`;
    if (presented.has(key)) return;
    presented.add(key);
    if (presentation.target === 'new-session') void presentInNewSession(event, presentation);
    else deps.presentArtifact?.(event.sessionId, presentation);
  }

  async function presentInNewSession(event: ToolEvent, presentation: PresentedArtifact) {
    const client = clientFor(event.sessionId);
    const folder = folderOf(rootOf(event.sessionId));
    const workspace = get().workspace;
    const elsewhere = folder !== undefined && !(workspace && samePath(folder, workspace));
    try {
      if (!client || (elsewhere && client === deps.client())) throw new Error(SOURCE_NOT_CONNECTED);
      const { ref } = presentation;
      const id = await client.createSession(ref.presentation?.title ?? ref.filename);
      await refreshSessions();
      if (!get().sessions.some((session) => session.id === id)) {
        const created = { id, title: ref.presentation?.title ?? ref.filename };
        set({
          sessions: [{ ...created, ...(folder ? { directory: folder } : {}) }, ...get().sessions],
        });
      }
      set({ threads: { ...get().threads, [id]: { ...emptyThread(), loaded: true } } });
      deps.presentArtifact?.(id, { ...presentation, target: 'new-screen' });
    } catch (error) {
      set({ error: deps.errorText(error) });
    }
  }

  function handleEvent(event: AgentEvent): void {
    const { sessionId } = event;
    logEvent(event);
    if (sessionId !== '') {
      lastEvent.delete(sessionId);
      lastEvent.set(sessionId, ++events);
      if (lastEvent.size > SEQUENCE_SESSIONS) lastEvent.delete(lastEvent.keys().next().value!);
      noteFirstToken(event);
    }
    if (
      sessionId !== '' &&
      ACTIVITY.has(event.type) &&
      !interrupted.has(sessionId) &&
      !deps.quietEvent?.(event)
    )
      setRunning(sessionId, true);
    switch (event.type) {
      case 'error':
        turnFailed(event);
        return;
      case 'question.asked':
        set({ questions: mergeByRequest(get().questions, [event]) });
        return;
      case 'question.resolved':
        set({ questions: get().questions.filter((q) => q.requestId !== event.requestId) });
        return;
      case 'permission.asked':
        set({ permissions: mergeByRequest(get().permissions, [event]) });
        updateThread(sessionId, markWaitingApproval);
        return;
      case 'permission.resolved':
        set({ permissions: get().permissions.filter((p) => p.requestId !== event.requestId) });
        updateThread(sessionId, (thread) =>
          withToolStatus(thread, ['waiting-approval'], 'running'),
        );
        return;
      case 'step.updated':
        set({ stepCounts: { ...get().stepCounts, [sessionId]: event.step } });
        return;
      case 'session.retry': {
        const { attempt, message, action } = event;
        const notice = { attempt, message, ...(action ? { action } : {}) };
        set({ retryNotices: { ...get().retryNotices, [sessionId]: notice } });
        return;
      }
      case 'message.agent':
        noteAgent(event);
        return;
      case 'user.text':
        applyToThread({ ...event, text: shownPrompt(event.text, get().commands) });
        return;
      default:
    }
    if (sessionId === '') return;
    if (sessionId in get().retryNotices)
      set({ retryNotices: without(get().retryNotices, sessionId) });
    if (event.type === 'session.idle') stopPartials(sessionId);
    if (
      (event.type === 'session.idle' || event.type === 'session.compacted') &&
      sessionId in get().compactingSessions
    ) {
      set({ compactingSessions: without(get().compactingSessions, sessionId) });
      if (event.type === 'session.compacted') deps.showSuccess(deps.text.compacted);
    }
    if (event.type === 'session.idle' && interrupted.has(sessionId)) {
      stopRunning(sessionId);
      void refreshSessions();
      return;
    }
    if (event.type === 'tool.updated') {
      noteSsh(event);
      noteChild(sessionId, event.childSessionId);
      if (heldBack(event)) return;
    }
    applyToThread(event);
    if (event.type === 'session.idle') {
      stopRunning(sessionId);
      void refreshSessions();
    }
    if (event.type === 'tool.updated') notePresentation(event);
  }

  return {
    ops: {
      refreshSessions,
      openSession,
      loadHistory,
      reconcileRunning,
      renameSession,
      moveSessionToWorkspace,
      setSessionArchived,
      deleteSession,
      sendPrompt,
      runShell,
      runCommand,
      revertMessage,
      editMessage,
      compactContext,
      interrupt,
      answerQuestion,
      rejectQuestion,
      replyPermission,
      setSessionModel,
      clearSessionModel,
      setSessionVariant,
      setReasoningVariant,
      setAgentMode,
    } satisfies ConversationOps,
    handleEvent,
    sendEchoed,
    wasInterrupted: (sessionId: string) => interrupted.has(sessionId),
    clientFor,
    rootOf,
    sessionTitle: (sessionId: string) =>
      get().sessions.find((session) => session.id === sessionId)?.title,
  };
}
