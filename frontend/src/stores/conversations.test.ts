import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { ApiError, TIMED_OUT } from '../agent/apiError';
import { AgentServerClient } from '../agent/agentServerClient';
import { createAutoRecorder } from '../agent/autoRecorder';
import { messageRecords, type MessageRecord, type SessionSummary } from '../agent/records';
import { EventTranslator } from '../agent/eventTranslator';
import { threadFromHistory } from '../agent/threadHistory';
import { initialCatalogFields } from './catalog';
import { createConversations, initialConversationFields } from './conversations';
import type { ConversationDeps, TurnClient } from './conversationTypes';
import { resolveModelChoice, type ModelChoice } from './modelChoice';
import { samePath } from '../core/normalizedPath';
import type { SessionView } from './sessionFields';

function setup(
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

const tool = (callId: string, status: string, extra: object = {}) =>
  ({ type: 'tool.updated', sessionId: 's1', callId, tool: 'bash', status, ...extra }) as AgentEvent;

describe('sending a prompt', () => {
  it('turns the draft into a session that keeps its thread, model and variant', async () => {
    const { fake, saveChoices, enterDraftFolder, conversations, state, patch } = setup();
    patch({
      sessionModels: { 'draft:pane1': 'prov/big', other: 'prov/x' },
      sessionVariants: { 'draft:pane1': 'high' },
      sessionAgents: { 'draft:pane1': 'build' },
      draftWorkspaces: { 'draft:pane1': '/w/main', draft: '/w/other' },
      providers: [
        {
          id: 'prov',
          name: 'Provider',
          models: [
            { id: 'big', name: 'Big', variants: ['low', 'high'], contextLimit: 0 },
            { id: 'x', name: 'X', variants: [], contextLimit: 0 },
          ],
        },
      ],
    });
    await expect(conversations.ops.sendPrompt('fit it', undefined, 'draft:pane1')).resolves.toBe(
      's-new',
    );
    expect(fake.sendPrompt).toHaveBeenCalledWith(
      's-new',
      'fit it',
      undefined,
      'prov/big',
      'high',
      undefined,
    );
    expect(enterDraftFolder).toHaveBeenCalledWith('draft:pane1');
    expect(state()).toMatchObject({
      sessionAgents: { 's-new': 'build' },
      draftWorkspaces: { draft: '/w/other' },
      currentId: 's-new',
      sessionModels: { 's-new': 'prov/big', other: 'prov/x' },
      sessionVariants: { 's-new': 'high' },
      runningSessions: { 's-new': true },
      sending: false,
      sendingSessions: {},
    });
    expect(state().threads['s-new']!.blocks).toEqual([{ kind: 'user', text: 'fit it' }]);
    expect(state().threads['draft:pane1']).toBeUndefined();
    expect(saveChoices).toHaveBeenLastCalledWith(
      { 's-new': 'prov/big', other: 'prov/x' },
      { 's-new': 'high' },
    );
  });

  it('keeps the echoed message when the pane loads the new session while its prompt is stored', async () => {
    // The server stores the user's message before its text part: a read in between lists the
    // message without text, or nothing at all.
    let release!: () => void;
    const { conversations, state } = setup({
      sendPrompt: vi.fn(() => new Promise<void>((resolve) => (release = resolve))),
      getMessages: vi.fn(() => Promise.resolve([{ role: 'user', id: 'm1', parts: [] }])),
    });
    const sent = conversations.ops.sendPrompt('Fit the model', undefined, 'draft:pane1');
    await vi.waitFor(() => expect(state().currentId).toBe('s-new'));
    await conversations.ops.loadHistory('s-new');
    release();
    await sent;
    conversations.handleEvent({ type: 'message.agent', sessionId: 's-new', messageID: 'm1' });
    conversations.handleEvent({
      type: 'text.updated',
      sessionId: 's-new',
      partId: 'p1',
      text: 'Fitted.',
      messageID: 'm2',
    });
    expect(state().threads['s-new']!.blocks.slice(0, 2)).toEqual([
      { kind: 'user', text: 'Fit the model', messageID: 'm1' },
      expect.objectContaining({ kind: 'agent', markdown: 'Fitted.' }),
    ]);
  });

  it('sends once when the user submits twice before the first send ends', async () => {
    let release!: () => void;
    const { fake, conversations } = setup({
      sendPrompt: vi.fn(() => new Promise<void>((resolve) => (release = resolve))),
    });
    const first = conversations.ops.sendPrompt('go', 's1');
    await expect(conversations.ops.sendPrompt('go', 's1')).resolves.toBeNull();
    await vi.waitFor(() => expect(fake.sendPrompt).toHaveBeenCalled());
    release();
    await expect(first).resolves.toBe('s1');
    expect(fake.sendPrompt).toHaveBeenCalledTimes(1);
  });

  it.each<[string, unknown, number]>([
    ['a refused connection is tried again', new TypeError('Failed to fetch'), 2],
    ['a timeout is not: the prompt may have arrived', new Error(TIMED_OUT), 1],
    ['an answer of the server is not', new ApiError('Failed to send prompt (500)', 500), 1],
  ])('%s', async (_name, failure, sends) => {
    const sendPrompt = vi.fn(() => Promise.reject(failure));
    const { conversations, state } = setup({ sendPrompt });
    await conversations.ops.sendPrompt('go', 's1');
    expect(sendPrompt).toHaveBeenCalledTimes(sends);
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({ kind: 'status-line', tone: 'error' });
    expect(state().runningSessions).toEqual({});
  });

  it('creates no session when the runtime could not move to the draft folder', async () => {
    const { fake, enterDraftFolder, conversations, state } = setup();
    enterDraftFolder.mockRejectedValueOnce(new Error('Runtime did not reconnect'));
    await conversations.ops.sendPrompt('go', undefined, 'draft');
    expect(fake.createSession).not.toHaveBeenCalled();
    expect(state().threads.draft!.blocks.at(-1)).toEqual({
      kind: 'status-line',
      text: 'Send failed: Runtime did not reconnect',
      tone: 'error',
    });
    expect(state().sending).toBe(false);
  });

  it('sends readable images along and says which could not be read', async () => {
    const { fake, showError, conversations } = setup();
    await conversations.ops.sendPrompt('look', 's1', undefined, [
      { path: 'fig.png' },
      { path: 'data.csv' },
    ]);
    expect(showError).toHaveBeenCalledWith('Could not read fig.png');
    expect(fake.sendPrompt).toHaveBeenCalledWith(
      's1',
      'look',
      undefined,
      'prov/default',
      undefined,
      undefined,
    );
  });

  it('without a connection sends nothing and says so', async () => {
    const { conversations, state } = setup(null);
    await expect(conversations.ops.sendPrompt('go')).resolves.toBeNull();
    expect(state()).toMatchObject({ error: 'Not connected to the OpenCode runtime.', threads: {} });
  });
});

describe('permission requests', () => {
  const ask = (requestId: string, sessionId = 's1'): AgentEvent => ({
    type: 'permission.asked',
    sessionId,
    requestId,
    action: 'bash',
    resources: ['rm -rf out'],
  });

  it('asked twice are answered together; a request the server forgot is no error', async () => {
    const replyPermission = vi.fn((id: string) =>
      id === 'p2' ? Promise.reject(new ApiError('gone', 404)) : Promise.resolve(),
    );
    const { conversations, state } = setup({ replyPermission });
    [ask('p1'), ask('p2'), ask('p3', 's2')].forEach((event) => conversations.handleEvent(event));
    await conversations.ops.replyPermission('p1', 'once');
    expect(replyPermission.mock.calls).toEqual([
      ['p1', 'once'],
      ['p2', 'once'],
    ]);
    expect(state().permissions.map((p) => p.requestId)).toEqual(['p3']);
    expect(state().error).toBeNull();
  });

  it('other failures are shown', async () => {
    const { conversations, state } = setup({
      replyPermission: () => Promise.reject(new ApiError('Failed to reply (500)', 500)),
    });
    conversations.handleEvent(ask('p1'));
    await conversations.ops.replyPermission('p1', 'reject');
    expect(state().error).toBe('Failed to reply (500)');
  });
});

describe('live events', () => {
  it('become blocks: streamed text, updated tool calls, approvals and one done line', () => {
    const { conversations, state } = setup();
    const events: AgentEvent[] = [
      { type: 'text.updated', sessionId: 's1', partId: 't1', text: '' },
      { type: 'text.updated', sessionId: 's1', partId: 't1', text: 'Let me' },
      { type: 'text.updated', sessionId: 's1', partId: 't1', text: 'Let me run it.' },
      tool('c1', 'running', { input: { command: 'python fit.py' } }),
      {
        type: 'permission.asked',
        sessionId: 's1',
        requestId: 'p1',
        action: 'bash',
        resources: [],
      },
    ];
    events.forEach((event) => conversations.handleEvent(event));
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({ status: 'waiting-approval' });
    expect(state().runningSessions).toEqual({ s1: true });
    conversations.handleEvent({ type: 'permission.resolved', sessionId: 's1', requestId: 'p1' });
    conversations.handleEvent(
      tool('c1', 'success', {
        input: { command: 'python fit.py' },
        output: '10%\r50%\r100%\nok\n\n',
      }),
    );
    conversations.handleEvent({ type: 'session.idle', sessionId: 's1' });
    conversations.handleEvent({ type: 'session.idle', sessionId: 's1' });
    expect(state().threads.s1!.blocks).toEqual([
      { kind: 'agent', markdown: 'Let me run it.' },
      {
        kind: 'tool-call',
        title: 'python fit.py',
        verb: 'Ran',
        status: 'success',
        tool: 'bash',
        command: 'python fit.py',
        output: '100%\nok',
      },
      { kind: 'status-line', text: 'Done', tone: 'done' },
    ]);
    expect(state().runningSessions).toEqual({});
    expect(state().permissions).toEqual([]);
  });
});

describe('a prompt another client sends', () => {
  const commands = [
    {
      name: 'review',
      description: '',
      source: '',
      agent: '',
      template: 'Review $ARGUMENTS with care.',
    },
  ];
  const texts = { interrupted: 'Interrupted', unfinished: 'Did not finish' };

  /** Plays a turn as the server streams it, and keeps it as the server stores it. */
  function server(handle: (event: AgentEvent) => void) {
    const translator = new EventTranslator();
    const stored: unknown[] = [];
    const emit = (type: string, properties: unknown) =>
      translator.translate({ type, properties }).forEach(handle);
    const turn = (userId: string, prompt: string, answerId: string, answer: string) => {
      const user = { id: userId, sessionID: 's1', role: 'user', agent: 'build' };
      const prompted = {
        id: `p-${userId}`,
        sessionID: 's1',
        messageID: userId,
        type: 'text',
        text: prompt,
      };
      const started = {
        id: answerId,
        sessionID: 's1',
        role: 'assistant',
        parentID: userId,
        time: { created: 2 },
      };
      const finished = {
        ...started,
        cost: 0.01,
        tokens: { input: 10, output: 5, reasoning: 0, cache: { read: 0, write: 0 } },
        time: { created: 2, completed: 3 },
      };
      const answered = {
        id: `p-${answerId}`,
        sessionID: 's1',
        messageID: answerId,
        type: 'text',
        text: answer,
      };
      emit('message.updated', { info: user });
      emit('message.part.updated', { part: prompted });
      emit('message.updated', { info: started });
      emit('message.part.updated', { part: { ...answered, text: '' } });
      emit('message.part.delta', {
        sessionID: 's1',
        partID: answered.id,
        field: 'text',
        delta: answer,
      });
      emit('message.updated', { info: finished });
      emit('session.idle', { sessionID: 's1' });
      stored.push({ info: user, parts: [prompted] }, { info: finished, parts: [answered] });
    };
    return { turn, stored };
  }

  it('is its own turn with its answer after it, as the history shows it after a reload', async () => {
    const { conversations, state } = setup({}, { commands });
    const { turn, stored } = server((event) => conversations.handleEvent(event));
    await conversations.ops.sendPrompt('Fit the model', 's1');
    turn('u1', 'Fit the model', 'a1', 'Fitted.');
    turn('u2', 'Plot the residuals', 'a2', 'Plotted.');
    turn('u3', 'Review fit.py with care.', 'a3', 'Looks right.');

    const shown = state().threads.s1!.blocks.filter(
      (block) => !(block.kind === 'status-line' && block.tone === 'done'),
    );
    expect(shown.map((block) => (block.kind === 'user' ? block.text : block.kind))).toEqual([
      'Fit the model',
      'agent',
      'Plot the residuals',
      'agent',
      '/review fit.py',
      'agent',
    ]);
    expect(shown).toEqual(threadFromHistory(messageRecords(stored), commands, texts).blocks);
  });
});

describe('stopping a turn', () => {
  it('parks its tool calls, says so, and makes no snapshot when it goes idle', async () => {
    const { conversations, state } = setup();
    const snapshot = vi.fn(() => Promise.resolve(true));
    const record = createAutoRecorder(
      {
        recordProvenance: () => Promise.resolve(null),
        recordRun: () => Promise.resolve(null),
        unrecorded: () => {},
        readFile: () => Promise.resolve(null),
        commitWorkspaceSnapshot: snapshot,
        log: () => {},
        errorText: String,
      },
      {
        defaultModel: () => null,
        isReviewSession: () => false,
        wasInterrupted: conversations.wasInterrupted,
        sessionTitle: conversations.sessionTitle,
      },
    );
    const handle = (event: AgentEvent) => {
      conversations.handleEvent(event);
      record(event);
    };
    handle(tool('c1', 'running'));
    await conversations.ops.interrupt('s1');
    handle({ type: 'session.idle', sessionId: 's1' });
    expect(
      state().threads.s1!.blocks.map((block) => ('status' in block ? block.status : block.kind)),
    ).toEqual(['pending', 'status-line']);
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({ text: 'Interrupted', tone: 'error' });
    expect(snapshot).not.toHaveBeenCalled();
    // The next turn is snapshotted again.
    await conversations.ops.sendPrompt('again', 's1');
    handle({ type: 'session.idle', sessionId: 's1' });
    expect(snapshot).toHaveBeenCalledWith('Snapshot session changes (s1)');
  });
});

const userMessage = (id: string, text: string, created = 1): MessageRecord => ({
  role: 'user',
  id,
  created,
  parts: [{ type: 'text', text }],
});
const answer = (id: string, text: string, time: { created?: number; completed?: number }) => ({
  role: 'assistant',
  id,
  ...time,
  parts: [{ type: 'text', text }],
});

describe('opening a session', () => {
  const elsewhere: SessionSummary = { id: 's1', title: 'Fit', directory: '/w/other' };

  it('moves the runtime to its folder, files it there and shows its history', async () => {
    const { fake, backend, connectRetry, conversations, state } = setup(
      {
        getMessages: () =>
          Promise.resolve([userMessage('m1', 'fit it'), answer('m2', 'Fitting…', { created: 5 })]),
      },
      { sessions: [elsewhere] },
    );
    await conversations.ops.openSession('s1');
    // A conversation's folder that is gone is said, never made again empty.
    expect(backend.setWorkspace).toHaveBeenCalledWith('/w/other', 'fail');
    expect(backend.kernelReset).toHaveBeenCalled();
    expect(connectRetry).toHaveBeenCalled();
    expect(backend.markSession).toHaveBeenCalledWith('s1');
    expect(fake.listPermissions).toHaveBeenCalled();
    expect(state()).toMatchObject({
      currentId: 's1',
      switching: false,
      runningSessions: { s1: true },
    });
    expect(state().threads.s1!.blocks).toEqual([
      { kind: 'user', text: 'fit it', messageID: 'm1' },
      { kind: 'agent', markdown: 'Fitting…', messageID: 'm2', created: 5 },
    ]);
  });

  it.each<[string, number, boolean]>([
    ['a turn of the current runtime is running', 10, true],
    ['a turn cut off by an earlier runtime is not', 100, false],
  ])('%s', async (_name, runtimeStartedAt, running) => {
    const { conversations, state } = setup(
      { getMessages: () => Promise.resolve([answer('m2', 'Fitting…', { created: 50 })]) },
      { runtimeStartedAt },
    );
    await conversations.ops.openSession('s1');
    expect('s1' in state().runningSessions).toBe(running);
  });

  it('applies only the later of two opens that overlap', async () => {
    const histories: Record<string, (messages: MessageRecord[]) => void> = {};
    const { conversations, state } = setup({
      getMessages: (id: string) => new Promise((resolve) => (histories[id] = resolve)),
    });
    const first = conversations.ops.openSession('s1');
    const second = conversations.ops.openSession('s2');
    await vi.waitFor(() => expect(Object.keys(histories).sort()).toEqual(['s2']));
    histories.s2!([userMessage('m9', 'second')]);
    await Promise.all([first, second]);
    expect(state().currentId).toBe('s2');
    expect(state().threads.s1).toBeUndefined();
  });

  it('says which folder could not be opened', async () => {
    const { backend, conversations, state } = setup({}, { sessions: [elsewhere] });
    backend.setWorkspace.mockRejectedValueOnce(new Error('no such folder'));
    await conversations.ops.openSession('s1');
    expect(state().error).toBe(
      'Could not open /w/other, the folder this conversation works in (no such folder). Its files will not open until that folder is reachable.',
    );
    expect(state().switching).toBe(false);
  });

  it('shows a failed history with a retry, and loads it again on the next open', async () => {
    const getMessages = vi
      .fn<() => Promise<MessageRecord[]>>()
      .mockRejectedValueOnce(new Error('Failed to load messages (500)'))
      .mockResolvedValue([userMessage('m1', 'hello')]);
    const { conversations, state } = setup({ getMessages });
    await conversations.ops.openSession('s1');
    expect(state().threads.s1).toMatchObject({
      historyError: 'Failed to load messages (500)',
      blocks: [{ kind: 'status-line', tone: 'error', retry: true }],
    });
    await conversations.ops.openSession('s1');
    expect(state().threads.s1!.historyError).toBeUndefined();
    expect(state().threads.s1!.blocks).toEqual([{ kind: 'user', text: 'hello', messageID: 'm1' }]);
  });

  it('loads a side pane history once and leaves failures silent', async () => {
    const getMessages = vi.fn(() => Promise.resolve([userMessage('m1', 'hello')]));
    const { conversations, state } = setup({ getMessages });
    await conversations.ops.loadHistory('s3');
    await conversations.ops.loadHistory('s3');
    expect(getMessages).toHaveBeenCalledTimes(1);
    expect(state().currentId).toBeNull();
    expect(state().threads.s3!.loaded).toBe(true);
  });
});

describe('reconciling running turns', () => {
  it('unlocks a session whose idle event was missed and keeps a running one', async () => {
    const { conversations, state } = setup(
      {
        getMessages: (id: string) =>
          Promise.resolve([
            userMessage('m1', 'go'),
            answer('m2', 'Done it.', id === 's1' ? { created: 2, completed: 3 } : { created: 2 }),
          ]),
      },
      { runningSessions: { s1: true, s2: true }, shellTurns: { s1: true } },
    );
    await conversations.ops.reconcileRunning();
    expect(state().runningSessions).toEqual({ s2: true });
    expect(state().shellTurns).toEqual({});
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({
      kind: 'agent',
      markdown: 'Done it.',
    });
  });
});

describe('changing sessions', () => {
  const listed: SessionSummary[] = [
    { id: 's1', title: 'Fit', directory: '/w/main' },
    { id: 's2', title: 'Plot', directory: '/w/main' },
  ];

  it.each<
    [string, (ops: ReturnType<typeof setup>['conversations']['ops']) => Promise<unknown>, string[]]
  >([
    [
      'rename trims and changes the listed title',
      (ops) => ops.renameSession('s1', '  Fit v2 '),
      ['Fit v2', 'Plot'],
    ],
    ['archiving removes it from the list', (ops) => ops.setSessionArchived('s1', true), ['Plot']],
    ['deleting removes it', (ops) => ops.deleteSession('s1'), ['Plot']],
  ])('%s', async (_name, change, titles) => {
    const { conversations, state } = setup(
      { listSessions: () => new Promise(() => {}) },
      {
        sessions: listed,
        currentId: 's1',
        threads: { s1: { blocks: [], index: {}, loaded: true } },
      },
    );
    await change(conversations.ops);
    expect(state().sessions.map((session) => session.title)).toEqual(titles);
  });

  it.each<[string, string]>([
    ['an empty title', '   '],
    ['the same title', 'Fit'],
  ])('does not rename to %s', async (_name, title) => {
    const { fake, conversations } = setup({}, { sessions: listed });
    await expect(conversations.ops.renameSession('s1', title)).resolves.toBe(false);
    expect(fake.renameSession).not.toHaveBeenCalled();
  });

  it('a failed change is reported and answers false', async () => {
    const { conversations, state } = setup(
      { moveSession: () => Promise.reject(new Error('Failed to move session (500)')) },
      { sessions: listed },
    );
    await expect(conversations.ops.moveSessionToWorkspace('s1', '/w/b')).resolves.toBe(false);
    expect(state()).toMatchObject({ error: 'Failed to move session (500)', sessions: listed });
  });

  it('a session deleted on screen is gone locally even when the server fails', async () => {
    const { conversations, state } = setup(
      { deleteSession: () => Promise.reject(new Error('Failed to delete session (500)')) },
      {
        sessions: listed,
        currentId: 's1',
        runningSessions: { s1: true },
        threads: { s1: { blocks: [], index: {}, loaded: true } },
      },
    );
    await conversations.ops.deleteSession('s1');
    expect(state()).toMatchObject({
      currentId: null,
      runningSessions: {},
      threads: {},
      error: 'Failed to delete session (500)',
    });
  });
});

describe('the agent and model of a turn', () => {
  const base: SessionView = {
    ...initialConversationFields(),
    ...initialCatalogFields(),
    status: 'ready',
    workspace: '/w',
    webWorkspace: null,
    switching: false,
    modelSwitching: false,
    runtimeStartedAt: 0,
    defaultModel: 'tamsu/fast',
    error: null,
    agents: [{ name: 'build' }, { name: 'plan' }, { name: 'chat' }],
    providers: [
      {
        id: 'tamsu',
        name: 'Tamsu',
        models: [
          { id: 'fast', name: 'Fast', variants: ['high'], contextLimit: 0 },
          { id: 'deep', name: 'Deep', variants: [], contextLimit: 0 },
        ],
      },
    ],
  };

  it.each<[string, Partial<SessionView>, string | null, ModelChoice]>([
    ['the default model', {}, '/w', { model: 'tamsu/fast' }],
    [
      'a chat folder asks the chat agent',
      {},
      '/b/.tamsu-chats',
      { agent: 'chat', model: 'tamsu/fast' },
    ],
    ['plan mode', { sessionAgents: { k: 'plan' } }, '/w', { agent: 'plan', model: 'tamsu/fast' }],
    ['an agent with its own model gets none', { agentModels: { build: 'tamsu/deep' } }, '/w', {}],
    [
      'a pinned model wins over the agent model',
      { agentModels: { build: 'tamsu/deep' }, sessionModels: { k: 'tamsu/fast' } },
      '/w',
      { model: 'tamsu/fast' },
    ],
    [
      'a pinned model no longer offered is ignored',
      { sessionModels: { k: 'tamsu/old' } },
      '/w',
      { model: 'tamsu/fast' },
    ],
    [
      'the default variant when the model has it',
      { reasoningVariant: 'high' },
      '/w',
      { model: 'tamsu/fast', variant: 'high' },
    ],
    [
      'an empty own variant overrides the default',
      { reasoningVariant: 'high', sessionVariants: { k: '' } },
      '/w',
      { model: 'tamsu/fast' },
    ],
    [
      'a variant the model lacks is not sent',
      { sessionModels: { k: 'tamsu/deep' }, reasoningVariant: 'high' },
      '/w',
      { model: 'tamsu/deep' },
    ],
  ])('%s', (_name, fields, folder, expected) => {
    expect(resolveModelChoice({ ...base, ...fields }, 'k', folder)).toEqual(expected);
  });
});

describe('partial output of a running call', () => {
  afterEach(() => vi.useRealTimers());

  it('is applied at most every 250 ms, the latest waiting update last', () => {
    vi.useFakeTimers();
    const { conversations, state } = setup();
    const shown = () => {
      const block = state().threads.s1!.blocks[0];
      return block?.kind === 'tool-call' ? block.partialOutput : undefined;
    };
    const progress = (text: string) =>
      conversations.handleEvent(tool('c1', 'running', { partialOutput: text }));
    // The fake timers move the store's clock too.
    progress('1');
    progress('2');
    progress('3');
    expect(shown()).toBe('1');
    vi.advanceTimersByTime(250);
    expect(shown()).toBe('3');
    progress('4');
    conversations.handleEvent(tool('c1', 'success', { output: 'done' }));
    vi.advanceTimersByTime(1000);
    expect(state().threads.s1!.blocks[0]).toMatchObject({ status: 'success', output: 'done' });
  });
});

describe('a failed turn', () => {
  it('is explained with the action of the runtime’s last retry report', () => {
    const { conversations, state } = setup({}, { runningSessions: { s1: true } });
    conversations.handleEvent({
      type: 'session.retry',
      sessionId: 's1',
      attempt: 2,
      message: 'Rate limited',
      nextAt: 0,
      action: { reason: 'account_rate_limit' },
    });
    expect(state().retryNotices.s1).toMatchObject({ attempt: 2 });
    conversations.handleEvent({ type: 'error', sessionId: 's1', message: 'Too many requests' });
    expect(state().threads.s1!.blocks.at(-1)).toEqual({
      kind: 'status-line',
      text: 'Too many requests — until it resets, pick a model from another provider in Settings → Models.',
      tone: 'error',
    });
    expect(state()).toMatchObject({ runningSessions: {}, retryNotices: {} });
  });

  it.each([
    ['an unreachable provider', undefined, { messageID: 'u1', text: 'Fit it' }],
    ['a signed-out device', 401, undefined],
    ['a spent plan', 402, undefined],
  ] as const)('offers to send the prompt again after %s only', (_, httpStatus, resend) => {
    const { conversations, state } = setup(
      {},
      {
        threads: {
          s1: {
            blocks: [{ kind: 'user', text: 'Fit it', messageID: 'u1' }],
            index: {},
            loaded: true,
          },
        },
      },
      { signOut: () => undefined },
    );
    const message = 'Bad Gateway: Error: connect ECONNREFUSED 127.0.0.1:4000';
    conversations.handleEvent({ type: 'error', sessionId: 's1', message, httpStatus });
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({ kind: 'status-line', tone: 'error' });
    expect((state().threads.s1!.blocks.at(-1) as { resend?: object }).resend).toEqual(resend);
  });

  it('after a refused history shows where to go back to, once', async () => {
    const messages: MessageRecord[] = [
      userMessage('u1', 'plot it'),
      { role: 'assistant', id: 'a1', parts: [{ type: 'text' }] },
    ];
    const { conversations, state } = setup({ getMessages: () => Promise.resolve(messages) });
    const refused = 'AI_TypeValidationError: messages do not match the ModelMessage[] schema';
    conversations.handleEvent({ type: 'error', sessionId: 's1', message: refused });
    await vi.waitFor(() => expect(state().threads.s1!.blocks.at(-1)?.kind).toBe('history-repair'));
    conversations.handleEvent({ type: 'error', sessionId: 's1', message: refused });
    await vi.waitFor(() => expect(state().threads.s1!.blocks.at(-1)?.kind).toBe('history-repair'));
    expect(state().threads.s1!.blocks.map((block) => block.kind)).toEqual([
      'status-line',
      'status-line',
      'history-repair',
    ]);
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({
      reason: 'text-missing',
      target: { messageID: 'u1', text: 'plot it' },
      drops: 2,
    });
  });
});

describe('shell and command turns', () => {
  it('a shell command whose request fails after its output started stays running', async () => {
    let fail!: (error: Error) => void;
    const runShell = vi.fn(() => new Promise<void>((_resolve, reject) => (fail = reject)));
    const { conversations, state } = setup(
      { runShell },
      { agents: [{ name: 'lab', mode: 'primary' }] },
    );
    const sent = conversations.ops.runShell('python fit.py', 's1');
    await vi.waitFor(() => expect(runShell).toHaveBeenCalledWith('s1', 'python fit.py', 'lab'));
    expect(state()).toMatchObject({ runningSessions: { s1: true }, shellTurns: { s1: true } });
    conversations.handleEvent(tool('c1', 'running', { input: { command: 'python fit.py' } }));
    fail(new Error('socket hang up'));
    await sent;
    expect(state()).toMatchObject({ runningSessions: { s1: true }, shellTurns: { s1: true } });
    expect(state().threads.s1!.blocks[0]).toEqual({ kind: 'user', text: '! python fit.py' });
  });

  it('one that fails before anything streamed is reported and no longer runs', async () => {
    const { conversations, state } = setup({
      runCommand: () => Promise.reject(new Error('Failed to run /review (500)')),
    });
    await conversations.ops.runCommand('review', ' fig 2 ', 's1');
    expect(state().runningSessions).toEqual({});
    expect(state().threads.s1!.blocks).toEqual([
      { kind: 'user', text: '/review fig 2' },
      { kind: 'status-line', text: 'Send failed: Failed to run /review (500)', tone: 'error' },
    ]);
  });

  it.each(['new', 'clear'])('/%s stays on this side', async (name) => {
    const { fake, startDraftInCurrentWorkspace, conversations } = setup();
    await conversations.ops.runCommand(name, '', undefined, 'draft:p1');
    expect(startDraftInCurrentWorkspace).toHaveBeenCalledWith('draft:p1');
    expect(fake.runCommand).not.toHaveBeenCalled();
    expect(fake.createSession).not.toHaveBeenCalled();
  });

  it('a goal continuation is sent but not shown', async () => {
    const { fake, conversations, state } = setup();
    await conversations.ops.sendPrompt('Continue working toward the active goal.', 's1');
    expect(fake.sendPrompt).toHaveBeenCalled();
    expect(state().threads.s1).toBeUndefined();
  });
});

describe('going back in a conversation', () => {
  const thread = {
    blocks: [
      { kind: 'user' as const, text: 'first', messageID: 'u1' },
      { kind: 'agent' as const, markdown: 'ok' },
      { kind: 'user' as const, text: 'second', messageID: 'u2' },
      { kind: 'agent' as const, markdown: 'done' },
    ],
    index: {},
    loaded: true,
  };

  it('reverting cuts the thread before that message, and editing sends the new text', async () => {
    const { fake, conversations, state } = setup({}, { threads: { s1: thread } });
    await conversations.ops.editMessage('u2', 'second, better', 's1');
    expect(fake.revert).toHaveBeenCalledWith('s1', 'u2');
    expect(state().threads.s1!.blocks).toEqual([
      thread.blocks[0],
      thread.blocks[1],
      { kind: 'user', text: 'second, better' },
    ]);
  });

  it('gives up after five failed tries and says why', async () => {
    const revert = vi.fn(() => Promise.reject(new Error('Failed to revert the message (409)')));
    const { fake, conversations, state } = setup({ revert }, { threads: { s1: thread } });
    await expect(conversations.ops.revertMessage('u2', 's1')).resolves.toBe(false);
    expect(revert).toHaveBeenCalledTimes(5);
    expect(state().error).toBe('Failed to revert the message (409)');
    expect(state().threads.s1).toBe(thread);
    expect(fake.sendPrompt).not.toHaveBeenCalled();
  });
});

describe('compressing the context', () => {
  it('waits for a running turn, and reports a failure', async () => {
    const compactSession = vi.fn(() => Promise.reject(new Error('No model')));
    const { conversations, showError, state, patch } = setup(
      { compactSession },
      {
        runningSessions: { s1: true },
        sessions: [{ id: 's1', title: 'Fit', model: { providerID: 'p', modelID: 'm' } }],
      },
    );
    await conversations.ops.compactContext('s1');
    expect(showError).toHaveBeenLastCalledWith('Wait');
    expect(compactSession).not.toHaveBeenCalled();
    patch({ runningSessions: {} });
    await conversations.ops.compactContext('s1');
    expect(compactSession).toHaveBeenCalledWith('s1', 'p', 'm');
    expect(showError).toHaveBeenLastCalledWith('Could not compress');
    expect(state()).toMatchObject({ compactingSessions: {}, error: 'No model' });
  });

  it('ends with the compaction event', async () => {
    const { conversations, showSuccess, state } = setup();
    await conversations.ops.compactContext('s1');
    expect(state().compactingSessions).toEqual({ s1: true });
    conversations.handleEvent({ type: 'session.compacted', sessionId: 's1', auto: false });
    expect(state().compactingSessions).toEqual({});
    expect(showSuccess).toHaveBeenCalledWith('Compressed');
    expect(state().threads.s1!.blocks).toMatchObject([{ kind: 'compaction', auto: false }]);
  });
});

describe('questions', () => {
  it('leave the store before the answer is sent; a failure is shown', async () => {
    const answerQuestion = vi.fn(() => Promise.reject(new Error('Failed to answer the question')));
    const { conversations, state } = setup({ answerQuestion });
    conversations.handleEvent({
      type: 'question.asked',
      sessionId: 's1',
      requestId: 'q1',
      questions: [],
    });
    const answering = conversations.ops.answerQuestion('q1', [['Yes']]);
    expect(state().questions).toEqual([]);
    await answering;
    expect(answerQuestion).toHaveBeenCalledWith('q1', [['Yes']]);
    expect(state().error).toBe('Failed to answer the question');
  });
});

describe('sessions of other folders', () => {
  const otherFolder = (extra: Partial<TurnClient> = {}) => {
    const stream = {
      sendPrompt: vi.fn((): Promise<void> => Promise.resolve()),
      abortSession: vi.fn((): Promise<void> => Promise.resolve()),
      getMessages: vi.fn((): Promise<MessageRecord[]> => Promise.resolve([])),
      ...extra,
    } as unknown as TurnClient;
    const streamClient = vi.fn((folder: string) => (samePath(folder, '/w/other') ? stream : null));
    const context = setup(
      {},
      {
        sessions: [
          { id: 's-other', title: 'Other', directory: '/w/other/' },
          { id: 's-child', title: 'Child', parentId: 's-other' },
          { id: 's-far', title: 'Far', directory: '/w/unstreamed' },
        ],
        sessionParents: { 's-child': 's-other' },
      },
      { streamClient, streamCount: () => 1 },
    );
    return { ...context, stream };
  };

  it.each<[string, string, 'stream' | 'main']>([
    ['a session of a streamed folder', 's-other', 'stream'],
    ['its sub-agent, through its root', 's-child', 'stream'],
    ['a folder without a stream falls back to the main client', 's-far', 'main'],
    ['a session of the workspace', 's-main', 'main'],
  ])('%s is served by the right client', async (_name, id, served) => {
    const { conversations, stream, fake, lines } = otherFolder();
    await conversations.ops.sendPrompt('go on', id);
    await conversations.ops.interrupt(id);
    const used = served === 'stream' ? stream : fake;
    const other = served === 'stream' ? fake : stream;
    expect(used.sendPrompt).toHaveBeenCalledWith(
      id,
      'go on',
      undefined,
      'prov/default',
      undefined,
      undefined,
    );
    expect(used.abortSession).toHaveBeenCalledWith(id);
    expect(other.sendPrompt).not.toHaveBeenCalled();
    expect(lines).toContain(`send POST → ${id} (streams=1)`);
  });

  it('stopping a session stops its sub-agents: their idle makes no done line', async () => {
    const { conversations, state } = otherFolder();
    conversations.handleEvent(tool('c1', 'running'));
    conversations.handleEvent({ ...tool('c2', 'running'), sessionId: 's-child' });
    await conversations.ops.interrupt('s-other');
    conversations.handleEvent({ type: 'session.idle', sessionId: 's-child' });
    expect(state().threads['s-child']!.blocks.map((block) => block.kind)).toEqual(['tool-call']);
    expect(state().threads['s-child']!.blocks[0]).toMatchObject({ status: 'pending' });
    expect(conversations.wasInterrupted('s-child')).toBe(true);
    expect(state().runningSessions).toEqual({ s1: true });
  });
});

describe('Stop', () => {
  it('ends the turn here when the server accepts the abort and never answers, and says so', async () => {
    vi.useFakeTimers();
    const neverAnswers = ((_url: string, init?: RequestInit) =>
      new Promise<Response>((_resolve, reject) =>
        init?.signal?.addEventListener('abort', () => reject(new Error('aborted'))),
      )) as typeof fetch;
    const server = new AgentServerClient({ fetchImpl: neverAnswers, requestTimeoutMs: 1000 });
    const { conversations, fake, state, showError } = setup();
    vi.mocked(fake.abortSession).mockImplementation((id: string) => server.abortSession(id));
    conversations.handleEvent(tool('c1', 'running'));
    expect(state().runningSessions).toEqual({ s1: true });
    let stopped = false;
    void conversations.ops.interrupt('s1').then(() => (stopped = true));
    await vi.advanceTimersByTimeAsync(1000);
    expect(stopped).toBe(true);
    expect(state().runningSessions).toEqual({});
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({ text: 'Interrupted' });
    expect(showError).toHaveBeenCalledWith('The server did not confirm the stop');
    vi.useRealTimers();
  });

  it('keeps the turn running when the server refuses the abort', async () => {
    const { conversations, fake, state } = setup();
    vi.mocked(fake.abortSession).mockRejectedValue(
      new ApiError('Failed to interrupt the session (500)', 500),
    );
    conversations.handleEvent(tool('c1', 'running'));
    await conversations.ops.interrupt('s1');
    expect(state().runningSessions).toEqual({ s1: true });
    expect(state().error).toBe('Failed to interrupt the session (500)');
  });
});

describe('read-only sessions of an external agent runtime', () => {
  it('are the agent server’s sessions that the agent does not list, served beside it', async () => {
    const beside = {
      listSessions: vi.fn(() =>
        Promise.resolve([
          { id: 's-new', title: 'Known to both', updated: 5 },
          { id: 's-old', title: 'Agent server only', updated: 1 },
        ]),
      ),
      getMessages: vi.fn((): Promise<MessageRecord[]> => Promise.resolve([])),
    } as unknown as TurnClient;
    const { conversations, state, fake } = setup(
      {},
      { runtimeKind: 'acp' },
      { besideClient: () => beside },
    );
    await conversations.ops.refreshSessions();
    expect(
      state()
        .sessions.map((session) => session.id)
        .sort(),
    ).toEqual(['s-new', 's-old']);
    expect(state().readOnlySessions).toEqual({ 's-old': true });
    await conversations.ops.loadHistory('s-old');
    expect(beside.getMessages).toHaveBeenCalledWith('s-old');
    expect(fake.getMessages).not.toHaveBeenCalled();
  });

  it('are not looked for while the agent server is the runtime', async () => {
    const besideClient = vi.fn(() => null);
    const { conversations, state } = setup({}, {}, { besideClient });
    await conversations.ops.refreshSessions();
    expect(besideClient).not.toHaveBeenCalled();
    expect(state().readOnlySessions).toEqual({});
  });
});

describe('what the store notes beside the thread', () => {
  it('logs events without streamed text, masks error secrets, and times the first token', async () => {
    let now = 1000;
    const { conversations, lines } = setup({}, {}, { now: () => now });
    await conversations.ops.sendPrompt('hello', 's1');
    now = 1450;
    conversations.handleEvent({ type: 'text.updated', sessionId: 's1', partId: 't', text: 'H' });
    conversations.handleEvent({ type: 'text.updated', sessionId: 's1', partId: 't', text: 'Hi' });
    conversations.handleEvent(tool('c1', 'running'));
    conversations.handleEvent(tool('c1', 'success'));
    conversations.handleEvent({
      type: 'error',
      sessionId: 's1',
      message: `invalid key sk-live0123456789abcdef ${'word '.repeat(80)}`,
    });
    const logged = lines.filter((line) => line.startsWith('event') || line.startsWith('first'));
    expect(logged).toEqual([
      'first token ← s1 450ms',
      'event ← tool.updated s1',
      `event ← error s1: ${`invalid key sk-*** ${'word '.repeat(80)}`.slice(0, 300)}…`,
    ]);
  });

  it('a turn refused with 401 signs the computer out with its notice', () => {
    const signOut = vi.fn();
    const { conversations, state } = setup({}, { runningSessions: { s1: true } }, { signOut });
    conversations.handleEvent({
      type: 'error',
      sessionId: 's1',
      message: 'Unauthorized',
      httpStatus: 401,
    });
    expect(signOut).toHaveBeenCalledWith('This device was signed out. Sign in again.');
    expect(state().threads.s1!.blocks.at(-1)).toEqual({
      kind: 'status-line',
      text: 'This device was signed out. Sign in again.',
      tone: 'error',
    });
    expect(state().runningSessions).toEqual({});
  });

  it('a draft that becomes a session keeps its scroll position', async () => {
    const carryScroll = vi.fn();
    const { conversations } = setup({}, {}, { carryScroll });
    await conversations.ops.sendPrompt('start', undefined, 'draft:pane7');
    expect(carryScroll).toHaveBeenCalledWith('chat:draft:pane7', 'chat:s-new');
  });

  it('asks the ssh store to connect once per call of the ssh tool', () => {
    const sshConnect = vi.fn();
    const { conversations } = setup({}, {}, { sshConnect });
    const connect = (callId: string, status: string, host: unknown) =>
      conversations.handleEvent({
        ...tool(callId, status, { input: { host } }),
        tool: 'ssh_connect',
      } as AgentEvent);
    connect('c1', 'pending', ' gpu1 ');
    connect('c1', 'running', ' gpu1 ');
    connect('c1', 'success', ' gpu1 ');
    connect('c2', 'running', '');
    connect('c3', 'running', 'cluster');
    expect(sshConnect.mock.calls).toEqual([['gpu1'], ['cluster']]);
  });
});

describe('files the agent presents', () => {
  const present = (callId: string, input: object) =>
    ({
      type: 'tool.updated',
      sessionId: 's1',
      callId,
      tool: 'present_artifact',
      status: 'success',
      input,
    }) as AgentEvent;

  it('inline become blocks of the turn; in a panel are shown once', () => {
    const presentArtifact = vi.fn();
    const { conversations, state } = setup({}, {}, { presentArtifact });
    conversations.handleEvent(present('c1', { path: 'fig/a.png', display: 'inline' }));
    const panel = present('c2', { path: 'report.md', display: 'panel', placement: 'bottom' });
    conversations.handleEvent(panel);
    conversations.handleEvent(panel);
    expect(state().threads.s1!.blocks.filter((block) => block.kind === 'artifact')).toMatchObject([
      { path: 'fig/a.png', presentation: { mode: 'inline', requestId: 'c1' } },
      { path: 'report.md', presentation: { mode: 'panel', requestId: 'c2' } },
    ]);
    expect(presentArtifact).toHaveBeenCalledTimes(1);
    expect(presentArtifact.mock.calls[0]![1]).toMatchObject({
      placement: 'bottom',
      target: 'current-screen',
      ref: { path: 'report.md' },
    });
  });

  it('in a new session get a session of their own in the same folder', async () => {
    const presentArtifact = vi.fn();
    const createSession = vi.fn(() => Promise.resolve('s-shown'));
    const { conversations, state } = setup(
      { createSession, listSessions: () => Promise.resolve([]) },
      { sessions: [{ id: 's1', title: 'Work', directory: '/w/main' }] },
      { presentArtifact },
    );
    conversations.handleEvent(
      present('c3', { path: 'out/fit.png', display: 'panel', target: 'new-session', title: 'Fit' }),
    );
    await vi.waitFor(() => expect(presentArtifact).toHaveBeenCalled());
    expect(createSession).toHaveBeenCalledWith('Fit');
    expect(presentArtifact.mock.calls[0]).toMatchObject(['s-shown', { target: 'new-screen' }]);
    expect(state().sessions[0]).toMatchObject({ id: 's-shown', title: 'Fit' });
    expect(state().threads['s-shown']).toMatchObject({ blocks: [], loaded: true });
  });
});
