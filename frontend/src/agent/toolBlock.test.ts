import { describe, expect, it } from 'vitest';
import { OUTPUT_LIMIT, toolBlock, toolTitle, type ToolEvent } from './toolBlock';

const call = (tool: string, input: object, extra: Partial<ToolEvent> = {}): ToolEvent => ({
  type: 'tool.updated',
  sessionId: 's1',
  callId: 'c1',
  tool,
  status: 'success',
  input,
  ...extra,
});

describe('tool titles', () => {
  it.each<[string, object, string | undefined, { title: string; verb?: string }]>([
    [
      'bash',
      { command: 'cd "/w/my proj" && cd src;  python   fit.py' },
      undefined,
      { title: 'python fit.py', verb: 'Ran' },
    ],
    ['bash', {}, 'Run the fit', { title: 'Run the fit', verb: 'Ran' }],
    [
      'write',
      { filePath: '/Users/r/Documents/Tamsu/p1/data/a.csv' },
      'a.csv',
      { title: 'p1/data/a.csv', verb: 'Created' },
    ],
    ['edit', { path: 'C:/Users/r/Veyra/p/b.py' }, undefined, { title: 'p/b.py', verb: 'Edited' }],
    ['grep', { pattern: 'def fit' }, undefined, { title: 'def fit', verb: 'Searched' }],
    [
      'webfetch',
      { url: 'https://example.org' },
      undefined,
      { title: 'https://example.org', verb: 'Fetched' },
    ],
    ['list', { path: '/w' }, undefined, { title: '/w', verb: 'Listed' }],
    ['mcp_search', {}, ' Papers on X ', { title: 'Papers on X' }],
    ['mcp_search', {}, undefined, { title: 'mcp_search' }],
  ])('%s %j', (tool, input, title, expected) => {
    expect(toolTitle(tool, title, input as Record<string, unknown>)).toEqual(expected);
  });
});

describe('tool blocks', () => {
  it('shows what an edit changed when the runtime sent no diff', () => {
    const block = toolBlock(
      call('edit', { filePath: 'a.py', oldString: 'x = 1', newString: 'x = 2\ny = 3' }),
    );
    expect(block.diff).toBe('- x = 1\n+ x = 2\n+ y = 3');
  });

  it('keeps the tail of running output and drops it once the call ends', () => {
    const running = toolBlock(
      call(
        'bash',
        { command: 'python fit.py' },
        {
          status: 'running',
          partialOutput: 'x'.repeat(5000) + '\n10%\r90%',
          startedAt: 3,
        },
      ),
    );
    expect(running.partialOutput).toHaveLength(4001);
    expect(running.partialOutput!.endsWith('x\n90%')).toBe(true);
    const done = toolBlock(call('bash', { command: 'python fit.py' }, { output: 'ok\n' }), running);
    expect(done).toMatchObject({ output: 'ok', startedAt: 3 });
    expect(done.partialOutput).toBeUndefined();
  });

  it('cuts what a write carried to the size the page keeps', () => {
    const block = toolBlock(
      call('write', { filePath: 'big.txt', content: 'y'.repeat(OUTPUT_LIMIT + 10) }),
    );
    expect(block.content).toHaveLength(OUTPUT_LIMIT + 2);
    expect(block.content!.endsWith('\n…')).toBe(true);
  });
});
