// The conversations of the session store over fakes of the agent server and the back end, for the
// tests of each of its parts.
import { vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import type { MessageRecord, SessionSummary } from '../core/agentRecords';
import { initialCatalogFields } from '../stores/catalog';
import { createConversations, initialConversationFields } from '../stores/conversations';
import type { ConversationDeps, TurnClient } from '../stores/conversationTypes';
import type { SessionView } from '../stores/sessionFields';

export function setup(
  client: Partial<TurnClient> | null = {},
  fields: Partial<SessionView> = {},
  overrides: Partial<ConversationDeps> = {},
) {
  let state: SessionView = {
    ...initialConversationFields(),
    ...initialCatalogFields(),
    status: 'ready',
    workspace: '/w/main',
    webWorkspace: null,
    switching: false,
    modelSwitching: false,
    runtimeStartedAt: 0,
    defaultModel: 'prov/default',
    error: null,
    ...fields,
  };
  const fake = {
    createSession: vi.fn(() => Promise.resolve('s-new')),
    sendPrompt: vi.fn((): Promise<void> => Promise.resolve()),
    abortSession: vi.fn((): Promise<void> => Promise.resolve()),
    replyPermission: vi.fn((): Promise<void> => Promise.resolve()),
    listSessions: vi.fn((): Promise<SessionSummary[]> =>
      Promise.resolve([{ id: 's-new', title: 'Fit the model' }]),
    ),
    getMessages: vi.fn((): Promise<MessageRecord[]> => Promise.resolve([])),
    listQuestions: vi.fn(() => Promise.resolve([])),
    listPermissions: vi.fn(() => Promise.resolve([])),
    renameSession: vi.fn((): Promise<void> => Promise.resolve()),
    moveSession: vi.fn((): Promise<void> => Promise.resolve()),
    setSessionArchived: vi.fn((): Promise<void> => Promise.resolve()),
    deleteSession: vi.fn((): Promise<void> => Promise.resolve()),
    runShell: vi.fn((): Promise<void> => Promise.resolve()),
    runCommand: vi.fn((): Promise<void> => Promise.resolve()),
    revert: vi.fn((): Promise<void> => Promise.resolve()),
    compactSession: vi.fn((): Promise<void> => Promise.resolve()),
    answerQuestion: vi.fn((): Promise<void> => Promise.resolve()),
    rejectQuestion: vi.fn((): Promise<void> => Promise.resolve()),
    forkSession: vi.fn(() => Promise.resolve('s-fork')),
    appendTextPart: vi.fn(() => Promise.resolve('prt')),
    ...client,
  };
  const backend = {
    setWorkspace: vi.fn((path: string): Promise<unknown> => Promise.resolve(path)),
    kernelReset: vi.fn(() => Promise.resolve()),
    markSession: vi.fn(() => Promise.resolve()),
  };
  const saveChoices = vi.fn();
  const enterDraftFolder = vi.fn((): Promise<void> => Promise.resolve());
  const connectRetry = vi.fn(() => Promise.resolve(true));
  const startDraftInCurrentWorkspace = vi.fn();
  const showError = vi.fn();
  const showSuccess = vi.fn();
  const lines: string[] = [];
  const conversations = createConversations({
    get: () => state,
    set: (changed) => {
      state = { ...state, ...changed };
    },
    client: () => (client === null ? null : fake),
    mode: { desktop: true, browserMode: false },
    backend,
    connectRetry,
    enterDraftFolder,
    startDraftInCurrentWorkspace,
    showError,
    showSuccess,
    readFile: () => Promise.reject(new Error('no files here')),
    saveReasoningVariant: () => {},
    catalogLoading: () => null,
    saveChoices,
    log: (line) => void lines.push(line),
    errorText: (error) => (error instanceof Error ? error.message : String(error)),
    sleep: () => Promise.resolve(),
    now: () => Date.now(),
    text: {
      interrupted: 'Interrupted',
      done: 'Done',
      unfinished: 'Did not finish',
      sendFailed: (message) => `Send failed: ${message}`,
      loadFailed: (message) => `Failed to load messages: ${message}`,
      compactWhileRunning: 'Wait',
      compactFailed: 'Could not compress',
      compacted: 'Compressed',
      imagesUnsent: (names: string) => `Could not read ${names}`,
      deviceRevoked: 'This device was signed out. Sign in again.',
      stopUnanswered: 'The server did not confirm the stop',
    },
    ...overrides,
  });
  return {
    fake,
    backend,
    saveChoices,
    enterDraftFolder,
    connectRetry,
    startDraftInCurrentWorkspace,
    showError,
    showSuccess,
    conversations,
    lines,
    state: () => state,
    patch: (changed: Partial<SessionView>) => {
      state = { ...state, ...changed };
    },
  };
}

export const tool = (callId: string, status: string, extra: object = {}) =>
  ({ type: 'tool.updated', sessionId: 's1', callId, tool: 'bash', status, ...extra }) as AgentEvent;

export const userMessage = (id: string, text: string, created = 1): MessageRecord => ({
  role: 'user',
  id,
  created,
  parts: [{ type: 'text', text }],
});
export const answer = (
  id: string,
  text: string,
  time: { created?: number; completed?: number },
) => ({
  role: 'assistant',
  id,
  ...time,
  parts: [{ type: 'text', text }],
});
