import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { messageRecords, type MessageRecord } from '../core/agentRecords';
import { EventTranslator } from '../agent/eventTranslator';
import { threadFromHistory } from '../agent/threadHistory';
import { setup, tool, userMessage } from '../testing/conversationSetup';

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
