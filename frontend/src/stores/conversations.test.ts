import { describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { ApiError, TIMED_OUT } from '../agent/apiError';
import { createAutoRecorder } from '../agent/autoRecorder';
import {
  createConversations,
  initialConversationFields,
  type ConversationFields,
  type TurnClient,
} from './conversations';

function setup(client: Partial<TurnClient> | null = {}) {
  let state: ConversationFields = {
    ...initialConversationFields(),
    defaultModel: 'prov/default',
    error: null,
  };
  const fake = {
    createSession: vi.fn(() => Promise.resolve('s-new')),
    sendPrompt: vi.fn((): Promise<void> => Promise.resolve()),
    abortSession: vi.fn((): Promise<void> => Promise.resolve()),
    replyPermission: vi.fn((): Promise<void> => Promise.resolve()),
    listSessions: vi.fn(() => Promise.resolve([{ id: 's-new', title: 'Fit the model' }])),
    ...client,
  };
  const saveChoices = vi.fn();
  const conversations = createConversations({
    get: () => state,
    set: (fields) => {
      state = { ...state, ...fields };
    },
    client: () => (client === null ? null : fake),
    saveChoices,
    log: () => {},
    errorText: (error) => (error instanceof Error ? error.message : String(error)),
    sleep: () => Promise.resolve(),
    now: () => 0,
    text: { interrupted: 'Interrupted', done: 'Done' },
  });
  return {
    fake,
    saveChoices,
    conversations,
    state: () => state,
    patch: (fields: Partial<ConversationFields>) => {
      state = { ...state, ...fields };
    },
  };
}

const tool = (callId: string, status: string, extra: object = {}) =>
  ({ type: 'tool.updated', sessionId: 's1', callId, tool: 'bash', status, ...extra }) as AgentEvent;

describe('sending a prompt', () => {
  it('turns the draft into a session that keeps its thread, model and variant', async () => {
    const { fake, saveChoices, conversations, state, patch } = setup();
    patch({
      sessionModels: { 'draft:pane1': 'prov/big', other: 'prov/x' },
      sessionVariants: { 'draft:pane1': 'high' },
    });
    await expect(conversations.ops.sendPrompt('fit it', undefined, 'draft:pane1')).resolves.toBe(
      's-new',
    );
    expect(fake.sendPrompt).toHaveBeenCalledWith('s-new', 'fit it', undefined, 'prov/big', 'high');
    expect(state()).toMatchObject({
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

describe('stopping a turn', () => {
  it('parks its tool calls, says so, and makes no snapshot when it goes idle', async () => {
    const { conversations, state } = setup();
    const snapshot = vi.fn(() => Promise.resolve(true));
    const record = createAutoRecorder(
      {
        recordProvenance: () => Promise.resolve(),
        recordRun: () => Promise.resolve(),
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
