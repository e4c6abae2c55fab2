import { describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { ApiError, TIMED_OUT } from '../agent/apiError';
import { AgentServerClient } from '../agent/agentServerClient';
import { createAutoRecorder } from '../agent/autoRecorder';
import { type MessageRecord } from '../core/agentRecords';
import type { TurnClient } from './conversationTypes';
import { samePath } from '../core/normalizedPath';
import { setup, tool } from '../testing/conversationSetup';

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
