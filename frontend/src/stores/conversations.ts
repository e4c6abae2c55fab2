// The conversations of the session store: the session list, the threads, sending turns,
// stopping them, and answering the agent's permission requests. Built as a factory over its
// dependencies so that the rules can be tested without a page.
import type { AgentEvent } from '../agent/agentConnection';
import type { AgentServerClient } from '../agent/agentServerClient';
import { ApiError, TIMED_OUT } from '../agent/apiError';
import { NOT_CONNECTED } from '../agent/connectionLoop';
import type { PendingPermission, PendingQuestion, SessionSummary } from '../agent/records';
import {
  appendBlock,
  emptyThread,
  markWaitingApproval,
  threadFromEvent,
  withToolStatus,
  type Thread,
} from '../agent/threadBlocks';

export const DRAFT_KEY = 'draft';
export const SEND_RETRY_MS = 600;

export type Flags = Record<string, true>;

export interface ConversationFields {
  sessions: SessionSummary[];
  sessionsStatus: 'idle' | 'loading' | 'ready' | 'error';
  currentId: string | null;
  threads: Record<string, Thread>;
  sending: boolean;
  sendingSessions: Flags;
  runningSessions: Flags;
  questions: PendingQuestion[];
  permissions: PendingPermission[];
  sessionModels: Record<string, string>;
  sessionVariants: Record<string, string>;
  defaultModel: string | null;
  error: string | null;
}

export type PermissionReply = 'once' | 'always' | 'reject';

export interface ConversationOps {
  refreshSessions: () => Promise<void>;
  sendPrompt: (text: string, sessionId?: string, draftKey?: string) => Promise<string | null>;
  interrupt: (sessionId?: string) => Promise<void>;
  replyPermission: (requestId: string, reply: PermissionReply) => Promise<void>;
}

export type TurnClient = Pick<
  AgentServerClient,
  'createSession' | 'sendPrompt' | 'abortSession' | 'replyPermission' | 'listSessions'
>;

export interface ConversationDeps {
  get: () => ConversationFields;
  set: (fields: Partial<ConversationFields>) => void;
  client: () => TurnClient | null;
  /** Writes the per-conversation model and variant choices to local storage. */
  saveChoices: (models: Record<string, string>, variants: Record<string, string>) => void;
  log: (line: string) => void;
  errorText: (error: unknown) => string;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
  text: { interrupted: string; done: string };
}

export function initialConversationFields(): Omit<ConversationFields, 'defaultModel' | 'error'> {
  return {
    sessions: [],
    sessionsStatus: 'idle',
    currentId: null,
    threads: {},
    sending: false,
    sendingSessions: {},
    runningSessions: {},
    questions: [],
    permissions: [],
    sessionModels: {},
    sessionVariants: {},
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

function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const copy = { ...map };
  delete copy[key];
  return copy;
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

export function createConversations(deps: ConversationDeps) {
  const { get, set, log } = deps;
  const interrupted = new Set<string>();
  let refreshes = 0;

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

  /** Everything kept under the draft's key now belongs to the new session. */
  function moveDraft(draftKey: string, sessionId: string): void {
    const state = get();
    const threads = without(state.threads, draftKey);
    const draftThread = state.threads[draftKey];
    if (draftThread) threads[sessionId] = draftThread;
    const sendingSessions = without(state.sendingSessions, draftKey);
    sendingSessions[sessionId] = true;
    const sessionModels = without(state.sessionModels, draftKey);
    const model = state.sessionModels[draftKey];
    if (model !== undefined) sessionModels[sessionId] = model;
    const sessionVariants = without(state.sessionVariants, draftKey);
    const variant = state.sessionVariants[draftKey];
    if (variant !== undefined) sessionVariants[sessionId] = variant;
    set({ threads, sendingSessions, sessionModels, sessionVariants, currentId: sessionId });
    deps.saveChoices(sessionModels, sessionVariants);
  }

  async function createSession(client: TurnClient): Promise<string> {
    try {
      return await client.createSession();
    } catch {
      await deps.sleep(SEND_RETRY_MS);
      return client.createSession();
    }
  }

  async function postPrompt(client: TurnClient, sessionId: string, text: string): Promise<void> {
    const key = sessionId;
    const model = get().sessionModels[key] ?? get().defaultModel ?? undefined;
    const variant = get().sessionVariants[key];
    const send = () => client.sendPrompt(sessionId, text, undefined, model, variant || undefined);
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
      const sessions = await client.listSessions();
      if (call !== refreshes || client !== deps.client()) return;
      set({ sessions: newestFirst(sessions), sessionsStatus: 'ready' });
    } catch {
      if (call === refreshes) set({ sessionsStatus: 'error' });
    }
  }

  async function sendPrompt(
    text: string,
    sessionId?: string,
    draftKey?: string,
  ): Promise<string | null> {
    const client = deps.client();
    if (!client) {
      set({ error: NOT_CONNECTED });
      return null;
    }
    const key = sessionId ?? draftKey ?? get().currentId ?? DRAFT_KEY;
    if (get().sendingSessions[key]) return null;
    setSending(key, true);
    updateThread(key, (thread) => appendBlock(thread, { kind: 'user', text }));
    let sending = key;
    try {
      let id = sessionId ?? (draftKey === undefined ? get().currentId : null);
      if (!id) {
        id = await createSession(client);
        moveDraft(key, id);
        sending = id;
        void refreshSessions();
      }
      interrupted.delete(id);
      log(`turn → ${id}`);
      log(`send POST → ${id} (streams=0)`);
      const started = deps.now();
      await postPrompt(client, id, text);
      log(`send POST ok ${id} ${deps.now() - started}ms`);
      setRunning(id, true);
      log('turn OK');
      return id;
    } catch (error) {
      const message = deps.errorText(error);
      log(`turn FAILED: ${message}`);
      set({ error: message });
      updateThread(sending, (thread) =>
        appendBlock(thread, {
          kind: 'status-line',
          text: `Send failed: ${message}`,
          tone: 'error',
        }),
      );
      return sessionId ?? get().currentId;
    } finally {
      setSending(sending, false);
    }
  }

  async function interrupt(sessionId?: string): Promise<void> {
    const client = deps.client();
    const id = sessionId ?? get().currentId;
    if (!client || !id) return;
    interrupted.add(id);
    try {
      await client.abortSession(id);
    } catch (error) {
      interrupted.delete(id);
      set({ error: deps.errorText(error) });
      return;
    }
    setRunning(id, false);
    updateThread(id, (thread) =>
      appendBlock(withToolStatus(thread, ['running', 'waiting-approval'], 'pending'), {
        kind: 'status-line',
        text: deps.text.interrupted,
        tone: 'error',
      }),
    );
    set({
      questions: get().questions.filter((question) => question.sessionId !== id),
      permissions: get().permissions.filter((permission) => permission.sessionId !== id),
    });
  }

  async function replyPermission(requestId: string, reply: PermissionReply): Promise<void> {
    const client = deps.client();
    const asked = get().permissions.find((permission) => permission.requestId === requestId);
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

  function handleEvent(event: AgentEvent): void {
    const { sessionId } = event;
    if (sessionId !== '' && ACTIVITY.has(event.type) && !interrupted.has(sessionId))
      setRunning(sessionId, true);
    switch (event.type) {
      case 'error':
        if (sessionId === '') {
          set({ error: event.message });
          return;
        }
        if (interrupted.has(sessionId)) return;
        setRunning(sessionId, false);
        updateThread(sessionId, (thread) =>
          appendBlock(thread, { kind: 'status-line', text: event.message, tone: 'error' }),
        );
        return;
      case 'question.asked':
        set({
          questions: [
            ...get().questions.filter((question) => question.requestId !== event.requestId),
            event,
          ],
        });
        return;
      case 'question.resolved':
        set({ questions: get().questions.filter((q) => q.requestId !== event.requestId) });
        return;
      case 'permission.asked':
        set({
          permissions: [
            ...get().permissions.filter((permission) => permission.requestId !== event.requestId),
            event,
          ],
        });
        updateThread(sessionId, markWaitingApproval);
        return;
      case 'permission.resolved':
        set({ permissions: get().permissions.filter((p) => p.requestId !== event.requestId) });
        updateThread(sessionId, (thread) =>
          withToolStatus(thread, ['waiting-approval'], 'running'),
        );
        return;
      default:
    }
    if (sessionId === '') return;
    if (event.type === 'session.idle' && interrupted.has(sessionId)) {
      setRunning(sessionId, false);
      void refreshSessions();
      return;
    }
    updateThread(sessionId, (thread) => {
      const changed = threadFromEvent(thread, event, deps.text.done);
      return changed.loaded ? changed : { ...changed, loaded: true };
    });
    if (event.type === 'session.idle') {
      setRunning(sessionId, false);
      void refreshSessions();
    }
  }

  return {
    ops: { refreshSessions, sendPrompt, interrupt, replyPermission } satisfies ConversationOps,
    handleEvent,
    wasInterrupted: (sessionId: string) => interrupted.has(sessionId),
    sessionTitle: (sessionId: string) =>
      get().sessions.find((session) => session.id === sessionId)?.title,
  };
}
