import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import type { MessageRecord } from '../core/agentRecords';
import type { Block, Thread } from '../agent/threadBlocks';
import type { ReviewPhase } from './backgroundReviews';
import { createBackgroundReviewer } from './backgroundReviewer';
import { RECHECK_PROMPT, REVIEW_PROMPT } from './reviewPrompts';
import { resultPartId } from './reviewResult';
import { REVIEW_TIME_LIMIT_MS, type ReviewClient } from './reviewRuns';
import { initialCatalogFields } from './catalog';
import { initialConversationFields } from './conversations';
import type { SessionView } from './sessionFields';

afterEach(() => void vi.useRealTimers());

const NOW = 1_700_000_000_000;
const texts = { sessionTitle: 'Background review', noResult: 'no result', incomplete: 'failed' };

const history = (session: string): MessageRecord[] => [
  { role: 'user', id: `${session}-u1`, parts: [] },
  { role: 'assistant', id: `${session}-a1`, parts: [] },
];

const write = (sessionId: string, filePath: string): AgentEvent => ({
  type: 'tool.updated',
  sessionId,
  callId: `call-${filePath}`,
  tool: 'write',
  status: 'success',
  input: { filePath, content: 'x' },
});

const findings: Block = {
  kind: 'reviewer',
  findings: [{ level: 'warn', title: 'Units missing on the plot' }],
};

interface Case {
  agents?: unknown[];
  autoReview?: boolean;
  finished?: false;
  write?: false;
  child?: true;
}

function setup(options: Case = {}) {
  let autoReview = options.autoReview ?? true;
  let state: SessionView = {
    ...initialConversationFields(),
    ...initialCatalogFields(),
    agents: options.agents ?? [{ name: 'build' }, { name: 'reviewer' }],
    status: 'ready',
    workspace: '/w',
    webWorkspace: null,
    switching: false,
    modelSwitching: false,
    runtimeStartedAt: 0,
    defaultModel: null,
    error: null,
    sessions: [
      { id: 's1', title: 'One', directory: '/w' },
      { id: 's2', title: 'Two', directory: '/w' },
    ],
  };
  let forks = 0;
  const client = {
    getMessages: vi.fn((session: string) => Promise.resolve(history(session))),
    forkSession: vi.fn(() => Promise.resolve(`fork-${++forks}`)),
    renameSession: vi.fn(() => Promise.resolve()),
    setSessionArchived: vi.fn(() => Promise.resolve()),
    sendPrompt: vi.fn<ReviewClient['sendPrompt']>(() => Promise.resolve()),
    abortSession: vi.fn(() => Promise.resolve()),
    appendTextPart: vi.fn(() => Promise.resolve('')),
  };
  const phases: Record<string, ReviewPhase> = {};
  const lines: string[] = [];
  const reviewer = createBackgroundReviewer({
    get: () => state,
    set: (fields) => {
      state = { ...state, ...fields };
    },
    clientFor: () => client,
    autoReviewOn: () => autoReview,
    saveAutoReview: (on) => {
      autoReview = on;
    },
    setPhase: (sessionId, phase) => {
      if (phase) phases[sessionId] = phase;
      else delete phases[sessionId];
    },
    rootOf: (sessionId) => state.sessionParents[sessionId] ?? sessionId,
    log: (line) => lines.push(line),
    errorText: (error) => (error instanceof Error ? error.message : String(error)),
    now: () => NOW,
    texts: () => texts,
  });
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  /** A turn of `session` that wrote `path` and finished. */
  const finishTurn = async (session: string, path = `${session}.py`) => {
    reviewer.noteEvent(write(session, path));
    reviewer.turnEnded(session, true);
    await settle();
  };
  const setThread = (session: string, blocks: Block[], index: Record<string, number> = {}) => {
    const thread: Thread = { blocks, index, loaded: true };
    state = { ...state, threads: { ...state.threads, [session]: thread } };
  };
  return {
    reviewer,
    client,
    phases,
    lines,
    settle,
    finishTurn,
    setThread,
    state: () => state,
  };
}

describe('background review of a turn that changed files', () => {
  it('forks after the checkpoint, archives the fork and prompts the reviewer with the paths', async () => {
    const t = setup();
    t.client.getMessages.mockResolvedValueOnce([
      ...history('s1'),
      { role: 'user', id: 's1-u2', parts: [] },
    ]);
    t.reviewer.noteEvent(write('s1', 'fit.py'));
    await t.finishTurn('s1', 'plot.py');

    expect(t.client.forkSession).toHaveBeenCalledWith('s1', 's1-u2');
    expect(t.client.setSessionArchived).toHaveBeenCalledWith('fork-1', true);
    expect(t.client.renameSession).toHaveBeenCalledWith('fork-1', 'Background review');
    expect(t.client.sendPrompt).toHaveBeenCalledWith(
      'fork-1',
      [
        REVIEW_PROMPT,
        '',
        'Checkpoint files reported by the completed turn:',
        '- fit.py',
        '- plot.py',
        'Review this checkpoint only. Do not treat an absent Git HEAD or baseline as a finding by itself.',
      ].join('\n'),
      'reviewer',
    );
    expect(t.phases).toEqual({ s1: 'running' });
    expect(t.state().sessionParents).toEqual({ 'fork-1': 's1' });
    expect(t.reviewer.isRunningReview('fork-1')).toBe(true);
    expect(t.lines).toContain('auto-review fork-1 → s1');
  });

  it.each<[string, Case]>([
    ['the turn did not finish', { finished: false }],
    ['no file was written', { write: false }],
    ['auto review is off', { autoReview: false }],
    ['there is no reviewer agent', { agents: [{ name: 'build' }] }],
    ['the session is a sub-agent', { child: true }],
  ])('does not review when %s', async (_case, options) => {
    const t = setup(options);
    const session = options.child ? 'sub' : 's1';
    if (options.child) t.state().sessionParents.sub = 's1';
    if (options.write !== false) t.reviewer.noteEvent(write(session, 'a.py'));
    t.reviewer.turnEnded(session, options.finished !== false);
    await t.settle();
    expect(t.client.forkSession).not.toHaveBeenCalled();
    expect(t.phases).toEqual({});
  });

  it('counts the writes of a sub-agent for its root conversation, but not those of a review', async () => {
    const t = setup();
    t.state().sessionParents.sub = 's1';
    t.reviewer.noteEvent(write('sub', 'child.py'));
    t.reviewer.turnEnded('s1', true);
    await t.settle();
    expect(t.client.sendPrompt.mock.calls[0]?.[1]).toContain('- child.py');

    t.reviewer.noteEvent(write('fork-1', 'review-notes.md'));
    t.setThread('fork-1', [findings]);
    t.reviewer.turnEnded('fork-1', true);
    await t.settle();
    t.reviewer.turnEnded('s1', true);
    await t.settle();
    expect(t.client.forkSession).toHaveBeenCalledTimes(1);
  });
});

describe('where a review result lands', () => {
  it('goes after the reviewed turn although the user sent another message meanwhile', async () => {
    const t = setup();
    await t.finishTurn('s1');
    t.setThread(
      's1',
      [
        { kind: 'user', text: 'fit it', messageID: 's1-u1' },
        { kind: 'agent', markdown: 'Done.' },
        { kind: 'user', text: 'now plot it', messageID: 's1-u2' },
        { kind: 'agent', markdown: 'Plotting…' },
      ],
      { 'text:p1': 1, 'text:p2': 3 },
    );
    t.setThread('fork-1', [{ kind: 'agent', markdown: 'Summary' }, findings]);

    t.reviewer.turnEnded('fork-1', true);
    await t.settle();

    const partId = resultPartId(NOW, 'fork-1');
    const thread = t.state().threads.s1!;
    expect(thread.blocks.map((block) => block.kind)).toEqual([
      'user',
      'agent',
      'reviewer',
      'user',
      'agent',
    ]);
    expect(thread.blocks[2]).toEqual(findings);
    expect(thread.index).toEqual({ 'text:p1': 1, 'text:p2': 4, [`review:${partId}`]: 2 });
    expect(t.client.appendTextPart).toHaveBeenCalledWith(
      's1',
      's1-a1',
      '```review\n{"findings":[{"level":"warn","title":"Units missing on the plot"}]}\n```',
      partId,
    );
    const echo: AgentEvent = { type: 'text.updated', sessionId: 's1', partId, text: '' };
    expect(t.reviewer.isResultEcho(echo)).toBe(true);
    expect(t.reviewer.isResultEcho({ ...echo, sessionId: 's2' })).toBe(false);
    expect(t.state().threads['fork-1']).toBeUndefined();
    expect(t.state().sessionParents).toEqual({});
    expect(t.reviewer.isFinishedReview('fork-1')).toBe(true);
    expect(t.phases).toEqual({});
  });

  it.each([
    ['finished without a review block', true, texts.noResult],
    ['failed', false, texts.incomplete],
  ])('a fork that %s leaves a note instead of findings', async (_case, completed, note) => {
    const t = setup();
    await t.finishTurn('s1');
    t.setThread('s1', [{ kind: 'user', text: 'fit it', messageID: 's1-u1' }]);
    t.reviewer.turnEnded('fork-1', completed);
    await t.settle();
    expect(t.state().threads.s1!.blocks.at(-1)).toEqual({ kind: 'reviewer', findings: [], note });
  });

  it('a fork that cannot be prompted ends with the failure note', async () => {
    const t = setup();
    t.client.sendPrompt.mockRejectedValueOnce(new Error('Failed to send prompt: 500'));
    t.setThread('s1', []);
    await t.finishTurn('s1');
    expect(t.lines).toContain('auto-review failed: Failed to send prompt: 500');
    expect(t.state().threads.s1!.blocks).toEqual([
      { kind: 'reviewer', findings: [], note: texts.incomplete },
    ]);
    expect(t.reviewer.isRunningReview('fork-1')).toBe(false);
  });

  it('a conversation without an assistant message is not forked and the queue goes on', async () => {
    const t = setup();
    t.client.getMessages.mockResolvedValueOnce([{ role: 'user', id: 'u', parts: [] }]);
    await t.finishTurn('s1');
    expect(t.lines).toContain(
      'auto-review failed: The completed checkpoint has no assistant message id',
    );
    expect(t.client.forkSession).not.toHaveBeenCalled();
    expect(t.phases).toEqual({});
    await t.finishTurn('s2');
    expect(t.client.forkSession).toHaveBeenCalledWith('s2', undefined);
  });
});

describe('the review queue', () => {
  it('reviews a second conversation after the first result is in', async () => {
    const t = setup();
    await t.finishTurn('s1');
    await t.finishTurn('s2');
    expect(t.phases).toEqual({ s1: 'running', s2: 'queued' });
    expect(t.client.forkSession).toHaveBeenCalledTimes(1);

    t.setThread('s1', []);
    t.setThread('fork-1', [findings]);
    t.reviewer.turnEnded('fork-1', true);
    await t.settle();
    expect(t.state().threads.s1!.blocks).toEqual([findings]);
    expect(t.client.forkSession).toHaveBeenLastCalledWith('s2', undefined);
    expect(t.client.sendPrompt.mock.calls[1]?.[1]).toContain('- s2.py');
    expect(t.phases).toEqual({ s2: 'running' });
  });

  it('a queued conversation that finishes again is queued once with all its paths', async () => {
    const t = setup();
    await t.finishTurn('s1');
    await t.finishTurn('s2', 'first.py');
    await t.finishTurn('s2', 'second.py');
    t.reviewer.turnEnded('fork-1', true);
    await t.settle();
    expect(t.client.forkSession).toHaveBeenCalledTimes(2);
    const prompt = t.client.sendPrompt.mock.calls[1]?.[1];
    expect(prompt).toContain('- first.py\n- second.py');
  });

  it('switching auto review off removes the running fork without a result and empties the queue', async () => {
    const t = setup();
    await t.finishTurn('s1');
    await t.finishTurn('s2');
    t.setThread('s1', [{ kind: 'user', text: 'fit it', messageID: 's1-u1' }]);
    t.setThread('fork-1', [findings]);

    await t.reviewer.setAutoReview(false);

    expect(t.client.abortSession).toHaveBeenCalledWith('fork-1');
    expect(t.state().threads.s1!.blocks).toHaveLength(1);
    expect(t.state().threads['fork-1']).toBeUndefined();
    expect(t.client.appendTextPart).not.toHaveBeenCalled();
    expect(t.phases).toEqual({});
    expect(t.client.forkSession).toHaveBeenCalledTimes(1);
    expect(t.reviewer.isFinishedReview('fork-1')).toBe(true);
  });

  it('stopping one review lets the next queued one start', async () => {
    const t = setup();
    await t.finishTurn('s1');
    await t.finishTurn('s2');
    await t.reviewer.cancelAutoReview('s1');
    await t.settle();
    expect(t.client.abortSession).toHaveBeenCalledWith('fork-1');
    expect(t.client.forkSession).toHaveBeenLastCalledWith('s2', undefined);
    expect(t.phases).toEqual({ s2: 'running' });
  });

  it('a review that never ends is stopped at its time limit, and the next one starts', async () => {
    vi.useFakeTimers();
    const t = setup();
    for (const session of ['s1', 's2']) {
      t.reviewer.noteEvent(write(session, `${session}.py`));
      t.reviewer.turnEnded(session, true);
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(t.phases).toEqual({ s1: 'running', s2: 'queued' });
    await vi.advanceTimersByTimeAsync(REVIEW_TIME_LIMIT_MS - 1);
    expect(t.client.forkSession).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(t.client.abortSession).toHaveBeenCalledWith('fork-1');
    expect(t.reviewer.isFinishedReview('fork-1')).toBe(true);
    expect(t.client.forkSession).toHaveBeenLastCalledWith('s2', undefined);
    expect(t.phases).toEqual({ s2: 'running' });
    // The stopped review says it did not finish, as any review ended early does.
    expect(t.client.appendTextPart).toHaveBeenCalledWith(
      's1',
      's1-a1',
      expect.stringContaining('failed'),
      expect.any(String),
    );
  });

  it('a re-check sends the open findings, and is refused while a review runs', async () => {
    const t = setup({ autoReview: false });
    const open = [
      { level: 'warn' as const, title: 'Units missing', evidence: 'axis label "t"' },
      { level: 'error' as const, title: 'Seed not fixed' },
    ];
    expect(t.reviewer.recheckReview('s1', [])).toBe(false);
    expect(t.reviewer.recheckReview('s1', open)).toBe(true);
    await t.settle();
    expect(t.client.sendPrompt).toHaveBeenCalledWith(
      'fork-1',
      `${RECHECK_PROMPT}\n\nFindings to re-check:\n- [warn] Units missing (evidence: axis label "t")\n- [error] Seed not fixed`,
      'reviewer',
    );
    expect(t.reviewer.recheckReview('s2', open)).toBe(false);
  });
});

describe('resultPartId', () => {
  it('puts the time in twelve hexadecimal digits and the last fourteen letters of the fork', () => {
    expect(resultPartId(1, 'ses_ab-cd')).toBe('prt_0000000010000000000sesabcd');
    expect(resultPartId(2 ** 40, 'ses_0123456789abcdefXYZ')).toBe('prt_00000000000056789abcdefXYZ');
  });
});
