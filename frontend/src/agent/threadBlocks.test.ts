import { describe, expect, it } from 'vitest';
import type { AgentEvent } from './agentConnection';
import {
  emptyThread,
  threadFromEvent,
  withoutBlocks,
  workingLabel,
  type Block,
  type Thread,
} from './threadBlocks';

const stall = (key: string): Block => ({
  kind: 'status-line',
  text: 'looping?',
  tone: 'error',
  stall: { key },
});

describe('stall lines in a thread', () => {
  it('leave it with the keys of later blocks still pointing at their blocks', () => {
    const thread: Thread = {
      loaded: true,
      blocks: [{ kind: 'user', text: 'go' }, stall('s:A'), { kind: 'user', text: 'more' }],
      index: { 'text:p1': 0, 'text:p2': 2 },
    };
    const left = withoutBlocks(thread, (block) => block.kind === 'status-line');
    expect(left.blocks).toEqual([thread.blocks[0], thread.blocks[2]]);
    expect(left.index).toEqual({ 'text:p1': 0, 'text:p2': 1 });
    expect(withoutBlocks(left, (block) => block.kind === 'status-line')).toBe(left);
  });

  it('do not stand in for the line that ends a finished turn', () => {
    const thread: Thread = { loaded: true, blocks: [stall('s:A')], index: {} };
    const ended = threadFromEvent(
      thread,
      { type: 'session.idle', sessionId: 's' },
      {
        doneText: 'Done',
      },
    );
    expect(ended.blocks.at(-1)).toEqual({ kind: 'status-line', text: 'Done', tone: 'done' });
  });
});

const texts = { writing: 'Writing…', working: 'Working…' };
const user: Block = { kind: 'user', text: 'Plot it' };
const agent: Block = { kind: 'agent', markdown: 'Plotting.' };
const call: Block = { kind: 'tool-call', title: 'python plot.py', tool: 'bash', status: 'running' };
const reasoning: Block = { kind: 'reasoning', text: 'Which axis?' };

describe('what a running turn is doing', () => {
  it.each<[string, Block[], string]>([
    ['nothing yet', [user], 'Working…'],
    ['running a tool', [user, agent, call], 'python plot.py'],
    ['writing after a tool', [user, call, agent], 'Writing…'],
    ['thinking after writing', [user, agent, reasoning], 'Writing…'],
    ['an earlier turn does not count', [call, user, reasoning], 'Working…'],
  ])('%s', (_name, blocks, expected) => {
    expect(workingLabel(blocks, texts)).toBe(expected);
  });
});

describe('file blocks of tool calls', () => {
  const event = (tool: string, status: string, input: object, callId = 'c1') =>
    ({ type: 'tool.updated', sessionId: 's1', callId, tool, status, input }) as AgentEvent;
  const apply = (events: AgentEvent[]) =>
    events.reduce(
      (thread, next) => threadFromEvent(thread, next, { doneText: 'Done' }),
      emptyThread(),
    );

  it('a written file follows its call once, however often the call is reported', () => {
    const write = { filePath: 'out/fig.py', content: 'print(1)' };
    const thread = apply([
      event('write', 'running', write),
      event('write', 'success', write),
      event('write', 'success', write),
    ]);
    expect(thread.blocks.map((block) => block.kind)).toEqual(['tool-call', 'artifact']);
    expect(thread.blocks[1]).toMatchObject({
      path: 'out/fig.py',
      filename: 'fig.py',
      tool: 'write',
      content: 'print(1)',
    });
  });

  it('a presented file becomes a block with its presentation', () => {
    const thread = apply([
      event('present_artifact', 'success', { path: 'r.md', display: 'inline', title: 'Report' }),
      event('present_artifact', 'success', { path: 'r.md', display: 'sideways' }, 'c2'),
    ]);
    expect(thread.blocks.filter((block) => block.kind === 'artifact')).toEqual([
      expect.objectContaining({
        path: 'r.md',
        presentation: { mode: 'inline', requestId: 'c1', title: 'Report' },
      }),
    ]);
  });
});
