import { describe, expect, it } from 'vitest';
import { threadFromEvent, withoutBlocks, type Block, type Thread } from './threadBlocks';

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
