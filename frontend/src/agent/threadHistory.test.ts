import { describe, expect, it } from 'vitest';
import type { AgentEvent } from './agentConnection';
import { EventTranslator } from './eventTranslator';
import { messageRecords, type CommandRecord, type MessageRecord } from '../core/agentRecords';
import { appendBlock, emptyThread, threadFromEvent, type Block } from './threadBlocks';
import {
  agentModeFromHistory,
  explainError,
  historyIsRunning,
  historyRepairBlock,
  threadFromHistory,
} from './threadHistory';

const texts = { interrupted: 'Interrupted', unfinished: 'Did not finish' };

const tokens = { input: 10, output: 5, reasoning: 0, cache: { read: 0, write: 0 } };
const userInfo = { id: 'u1', sessionID: 's1', role: 'user', agent: 'build', time: { created: 1 } };
const assistantInfo = {
  id: 'a1',
  sessionID: 's1',
  role: 'assistant',
  parentID: 'u1',
  cost: 0.01,
  tokens,
  time: { created: 2, completed: 9 },
};
const review = '```review\n{"findings":[{"level":"ok","title":"Units agree"}]}\n```';
const writeInput = { filePath: '/home/r/Documents/Tamsu/p1/fit.py', content: 'print(1)\n' };
const toolPart = (status: string, extra: object = {}) => ({
  id: 'p3',
  sessionID: 's1',
  messageID: 'a1',
  type: 'tool',
  callID: 'c1',
  tool: 'write',
  state: { status, input: writeInput, time: { start: 3, ...extra } },
});
const stored = [
  {
    info: userInfo,
    parts: [{ id: 'p0', sessionID: 's1', messageID: 'u1', type: 'text', text: 'Fit it' }],
  },
  {
    info: assistantInfo,
    parts: [
      { id: 'p1', sessionID: 's1', messageID: 'a1', type: 'reasoning', text: 'A line fits.' },
      { id: 'p2', sessionID: 's1', messageID: 'a1', type: 'text', text: 'Writing the script.' },
      {
        ...toolPart('completed', { end: 4 }),
        state: { ...toolPart('completed').state, output: 'Wrote file', time: { start: 3, end: 4 } },
      },
      { id: 'p4', sessionID: 's1', messageID: 'a1', type: 'text', text: `Checked.\n\n${review}` },
    ],
  },
];

/** The same turn as the agent server streamed it. */
const streamed = [
  { type: 'message.updated', properties: { info: userInfo } },
  { type: 'message.part.updated', properties: { part: stored[0]!.parts[0] } },
  { type: 'message.updated', properties: { info: { ...assistantInfo, time: { created: 2 } } } },
  { type: 'message.part.updated', properties: { part: { ...stored[1]!.parts[0], text: '' } } },
  {
    type: 'message.part.delta',
    properties: { sessionID: 's1', partID: 'p1', field: 'text', delta: 'A line fits.' },
  },
  { type: 'message.part.updated', properties: { part: { ...stored[1]!.parts[1], text: '' } } },
  {
    type: 'message.part.delta',
    properties: { sessionID: 's1', partID: 'p2', field: 'text', delta: 'Writing the script.' },
  },
  { type: 'message.part.updated', properties: { part: toolPart('running') } },
  { type: 'message.part.updated', properties: { part: stored[1]!.parts[2] } },
  { type: 'message.part.updated', properties: { part: stored[1]!.parts[3] } },
  { type: 'message.updated', properties: { info: assistantInfo } },
  { type: 'session.idle', properties: { sessionID: 's1' } },
];

describe('a stored history', () => {
  it('shows the blocks that the live events of the same turn showed', () => {
    const translator = new EventTranslator();
    const events: AgentEvent[] = streamed.flatMap((raw) => translator.translate(raw));
    // The user's own message is echoed by the composer when it is sent, not by an event.
    let live = appendBlock(emptyThread(), { kind: 'user', text: 'Fit it', messageID: 'u1' });
    for (const event of events) live = threadFromEvent(live, event, { doneText: 'Done' });
    const history = threadFromHistory(messageRecords(stored), [], texts);
    expect(history.blocks).toEqual(live.blocks.slice(0, -1));
    expect(history.blocks.map((block) => block.kind)).toEqual([
      'user',
      'reasoning',
      'agent',
      'tool-call',
      'artifact',
      'agent',
      'reviewer',
    ]);
    expect(history.blocks[3]).toMatchObject({ verb: 'Created', title: 'p1/fit.py' });
    expect(history.blocks[4]).toMatchObject({ path: writeInput.filePath, filename: 'fit.py' });
  });

  const user = (id: string, text: string, extra: object = {}): MessageRecord => ({
    role: 'user',
    id,
    parts: [{ type: 'text', text, ...extra }],
  });
  const assistant = (parts: unknown[], extra: Partial<MessageRecord> = {}): MessageRecord => ({
    role: 'assistant',
    id: 'a9',
    completed: 2,
    parts,
    ...extra,
  });
  const bash = (command: string, status: string, output?: string) => ({
    type: 'tool',
    callID: `call-${command}`,
    tool: 'bash',
    state: { status, input: { command }, ...(output !== undefined ? { output } : {}) },
  });
  const commands: CommandRecord[] = [
    { name: 'review', description: '', source: '', agent: '', template: 'Review $ARGUMENTS now.' },
    { name: 'init', description: '', source: '', agent: '', template: 'Create AGENTS.md' },
  ];

  it.each<[string, MessageRecord[], Block[]]>([
    [
      'a command with arguments is shown as typed',
      [user('u1', 'Review the figures in fig2 now.')],
      [{ kind: 'user', text: '/review the figures in fig2', messageID: 'u1' }],
    ],
    [
      'a command without arguments',
      [user('u1', 'Create AGENTS.md')],
      [{ kind: 'user', text: '/init', messageID: 'u1' }],
    ],
    [
      'goal continuations are not shown',
      [user('u1', ' Continue working toward the active goal. ')],
      [],
    ],
    [
      'a command the user typed shows its echo and whole output',
      [user('u1', 'ls', { synthetic: true }), assistant([bash('ls -a', 'completed', 'a\nb\n\n')])],
      [
        { kind: 'user', text: '! ls -a' },
        {
          kind: 'tool-call',
          title: 'ls -a',
          verb: 'Ran',
          status: 'success',
          tool: 'bash',
          command: 'ls -a',
          output: 'a\nb',
          outputSummary: 'a\nb',
        },
      ],
    ],
    [
      'a compaction is one block',
      [{ role: 'user', id: 'u2', created: 7, parts: [{ type: 'compaction', auto: false }] }],
      [{ kind: 'compaction', auto: false, at: 7 }],
    ],
    [
      'a turn cut off while a call ran ends with the did-not-finish line',
      [assistant([bash('python fit.py', 'running')], { completed: undefined })],
      [
        {
          kind: 'tool-call',
          title: 'python fit.py',
          verb: 'Ran',
          status: 'pending',
          tool: 'bash',
          command: 'python fit.py',
        },
        { kind: 'status-line', text: 'Did not finish', tone: 'error' },
      ],
    ],
    [
      'a stopped turn',
      [assistant([], { error: 'The operation was aborted.' })],
      [{ kind: 'status-line', text: 'Interrupted', tone: 'error' }],
    ],
    [
      'a failed turn is explained',
      [assistant([], { error: 'Model not found: x/y' })],
      [
        {
          kind: 'status-line',
          text: 'Model not found: x/y Pick an available model in Settings → Models.',
          tone: 'error',
        },
      ],
    ],
  ])('%s', (_name, messages, blocks) => {
    expect(threadFromHistory(messages, commands, texts).blocks).toEqual(blocks);
  });

  it('offers to go back before the message the model refuses', () => {
    const schema = 'messages do not match the ModelMessage[] schema';
    const messages: MessageRecord[] = [
      user('u1', 'first'),
      assistant([{ type: 'text', text: 'ok' }]),
      user('u2', 'plot it'),
      assistant([{ type: 'tool', callID: 'c1', tool: 'bash', state: { status: 'completed' } }]),
      assistant([], { error: schema }),
    ];
    const blocks = threadFromHistory(messages, [], texts).blocks;
    expect(blocks.at(-1)).toEqual({
      kind: 'history-repair',
      reason: 'tool-result-missing',
      tool: 'bash',
      target: { messageID: 'u2', text: 'plot it' },
      drops: 3,
    });
  });

  it.each<[string, MessageRecord['parts'], string | undefined]>([
    ['a text part without text', [{ type: 'text' }], 'text-missing'],
    ['an ignored text part is fine', [{ type: 'text', ignored: true }], undefined],
    ['a tool call without an id', [{ type: 'tool', state: {} }], 'tool-call-id-missing'],
    [
      'a failed call without an error',
      [{ type: 'tool', callID: 'c', state: { status: 'error' } }],
      'tool-error-missing',
    ],
    [
      'an interrupted call with its output is fine',
      [
        {
          type: 'tool',
          callID: 'c',
          state: { status: 'error', metadata: { interrupted: true, output: '' } },
        },
      ],
      undefined,
    ],
    [
      'a compacted result is fine',
      [{ type: 'tool', callID: 'c', state: { status: 'completed', time: { compacted: 5 } } }],
      undefined,
    ],
  ])('history check: %s', (_name, parts, reason) => {
    expect(historyRepairBlock([assistant(parts)]).reason).toBe(reason);
  });

  it.each<[string, MessageRecord[], number, boolean]>([
    [
      'an unfinished answer of this runtime',
      [assistant([], { completed: undefined, created: 50 })],
      10,
      true,
    ],
    [
      'one from an earlier runtime',
      [assistant([], { completed: undefined, created: 5 })],
      10,
      false,
    ],
    ['a finished answer', [assistant([])], 0, false],
    ['a failed answer', [assistant([], { completed: undefined, error: 'x' })], 0, false],
    ['a user message last', [user('u1', 'hi')], 0, false],
  ])('running: %s', (_name, messages, startedAt, running) => {
    expect(historyIsRunning(messages, startedAt)).toBe(running);
  });

  it('takes the mode of the last user message that chose one', () => {
    const withAgent = (agent: string): MessageRecord => ({ ...user('u', 'x'), agent });
    expect(agentModeFromHistory([withAgent('plan'), withAgent('chat')])).toBe('plan');
    expect(agentModeFromHistory([withAgent('plan'), withAgent('build')])).toBe('build');
    expect(agentModeFromHistory([])).toBe('build');
  });
});

describe('explaining a provider error', () => {
  const zen = "OpenCode Zen, the runtime's built-in provider";
  it.each<[string, string, Parameters<typeof explainError>[1], string]>([
    [
      'a spent free allowance',
      'Limit',
      { reason: 'free_tier_limit', provider: 'opencode' },
      `Limit — the free allowance of ${zen} is spent for this account; this is not a quota in this app. Pick a model from a provider you have your own key for in Settings → Models, or add credits.`,
    ],
    [
      'a spent free allowance of an unnamed provider',
      'Limit',
      { reason: 'free_tier_limit' },
      'Limit — the free allowance of the provider is spent for this account; this is not a quota in this app. Pick a model from a provider you have your own key for in Settings → Models, or add credits.',
    ],
    [
      'an account rate limit',
      'Slow down',
      { reason: 'account_rate_limit' },
      'Slow down — until it resets, pick a model from another provider in Settings → Models.',
    ],
    [
      'the free usage text',
      'Free usage exceeded, subscribe to Go',
      undefined,
      `Free usage exceeded, subscribe to Go — the free allowance of ${zen} is spent for this account; this is not a quota in this app. Pick a model from a provider you have your own key for in Settings → Models, or add credits.`,
    ],
    [
      'a blocked request',
      ' Request blocked. ',
      undefined,
      " Request blocked.  The provider's content filter rejected this conversation, not just your last message — every retry resends the same history, so it will keep failing. Edit or delete the recent messages, start a new session, or switch to another model or provider.",
    ],
    [
      'no connection',
      'Cannot connect to API: ECONNREFUSED',
      undefined,
      'Cannot connect to API: ECONNREFUSED The request did not reach the provider — check your network, VPN or proxy. The runtime already retried a few times before reporting this.',
    ],
    [
      'a refused connection behind a gateway',
      'Bad Gateway: Error: connect ECONNREFUSED 127.0.0.1:4000',
      undefined,
      'Could not reach the model provider: the connection was refused. Check that it is running and that this computer can reach it, or pick another model in Settings → Models; then retry.',
    ],
    [
      'an address not found',
      'getaddrinfo ENOTFOUND api.example.org',
      undefined,
      'Could not reach the model provider: its address could not be found. Check that it is running and that this computer can reach it, or pick another model in Settings → Models; then retry.',
    ],
    ['anything else', 'The model said no', undefined, 'The model said no'],
  ])('%s', (_name, text, action, explained) => {
    expect(explainError(text, action)).toBe(explained);
  });
});
