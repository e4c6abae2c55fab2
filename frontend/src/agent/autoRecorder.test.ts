import { describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from './agentConnection';
import { createAutoRecorder, RememberedKeys, type RecorderContext } from './autoRecorder';

function recorder(
  context: Partial<RecorderContext> = {},
  snapshot: () => Promise<unknown> = () => Promise.resolve(true),
  disk: Record<string, string> = {},
  refusal: { version?: string; run?: string } = {},
) {
  const backend = {
    readFile: vi.fn((path: string) => Promise.resolve(disk[path] ?? null)),
    recordProvenance: vi.fn<(record: object) => Promise<string | null>>(() =>
      Promise.resolve(refusal.version ?? null),
    ),
    recordRun: vi.fn<(run: object) => Promise<string | null>>(() =>
      Promise.resolve(refusal.run ?? null),
    ),
    unrecorded: vi.fn(),
    commitWorkspaceSnapshot: vi.fn(snapshot),
    log: vi.fn(),
    errorText: (error: unknown) => String(error),
  };
  const handle = createAutoRecorder(backend, {
    defaultModel: () => 'prov/model-a',
    isReviewSession: () => false,
    wasInterrupted: () => false,
    sessionTitle: () => undefined,
    ...context,
  });
  return { backend, handle };
}

const tool = (callId: string, tool: string, input: object, status = 'success', sessionId = 's1') =>
  ({ type: 'tool.updated', sessionId, callId, tool, status, input }) as AgentEvent;
const idle = (sessionId: string): AgentEvent => ({ type: 'session.idle', sessionId });

describe('the recorder', () => {
  it('records each written file of a call once, with the session and the default model', async () => {
    const { backend, handle } = recorder();
    const write = tool('c1', 'write', { filePath: 'a.py', content: 'x = 1' });
    handle(tool('c1', 'write', { filePath: 'a.py', content: 'x = 1' }, 'running'));
    handle(write);
    handle(write);
    handle(tool('c2', 'write', { filePath: 'a.py', content: 'x = 2' }));
    await vi.waitFor(() => expect(backend.recordProvenance).toHaveBeenCalledTimes(2));
    expect(backend.recordProvenance.mock.calls).toEqual([
      [
        {
          path: 'a.py',
          tool: 'write',
          content: 'x = 1',
          log: 'write → a.py',
          sessionId: 's1',
          model: 'prov/model-a',
        },
      ],
      [
        {
          path: 'a.py',
          tool: 'write',
          content: 'x = 2',
          log: 'write → a.py',
          sessionId: 's1',
          model: 'prov/model-a',
        },
      ],
    ]);
  });

  it.each<[string, AgentEvent, Record<string, string>, object]>([
    [
      'an edit records the file as the tool left it, not its new fragment',
      tool('e1', 'str_replace_editor', { path: 'a.py', old_str: 'x = 1', new_str: 'x = 2' }),
      { 'a.py': 'import math\nx = 2\n' },
      { content: 'import math\nx = 2\n' },
    ],
    [
      'a write records the file on disk, untrimmed',
      tool('w1', 'write', { filePath: 'r.csv', content: '\na,b\n' }),
      { 'r.csv': '\na,b\n' },
      { content: '\na,b\n' },
    ],
    [
      'a notebook edit records the notebook',
      tool('n1', 'jupyter_insert_cell', { notebook_path: 'n.ipynb', content: 'print(1)' }),
      { 'n.ipynb': '{"cells": []}' },
      { content: '{"cells": []}' },
    ],
    [
      'an edit whose file cannot be read records no content',
      tool('e2', 'Edit', { path: 'gone.py', new_str: 'y' }),
      {},
      { content: undefined },
    ],
  ])('%s', async (_, event, disk, expected) => {
    const { backend, handle } = recorder({}, undefined, disk);
    handle(event);
    await vi.waitFor(() => expect(backend.recordProvenance).toHaveBeenCalledTimes(1));
    const recorded = (backend.recordProvenance.mock.calls[0] as unknown[])[0] as object;
    expect({ content: undefined, ...recorded }).toMatchObject(expected);
  });

  it('records a run once its call has finished, and only once', () => {
    const { backend, handle } = recorder();
    handle(tool('r1', 'bash', { command: 'python fit.py' }, 'running'));
    handle(tool('r1', 'bash', { command: 'python fit.py' }, 'success'));
    handle(tool('r1', 'bash', { command: 'python fit.py' }, 'success'));
    expect(backend.recordRun.mock.calls).toEqual([
      [
        {
          command: 'python fit.py',
          status: 'ok',
          surface: 'local',
          sessionId: 's1',
          model: 'prov/model-a',
        },
      ],
    ]);
  });

  it('says which run and which version the back end refused, and why', async () => {
    const { backend, handle } = recorder(
      {},
      undefined,
      {},
      {
        version: 'Read-only file system',
        run: 'No space left on device',
      },
    );
    handle(tool('c1', 'write', { filePath: 'fit.py', content: 'x' }));
    handle(tool('c2', 'bash', { command: 'python fit.py' }));
    await vi.waitFor(() => expect(backend.unrecorded).toHaveBeenCalledTimes(2));
    expect(backend.unrecorded.mock.calls.map(([work]) => work as object)).toEqual(
      expect.arrayContaining([
        { sessionId: 's1', kind: 'version', subject: 'fit.py', reason: 'Read-only file system' },
        {
          sessionId: 's1',
          kind: 'run',
          subject: 'python fit.py',
          reason: 'No space left on device',
        },
      ]),
    );
  });

  it("records a review's files but not its runs or idle", async () => {
    const { backend, handle } = recorder({ isReviewSession: (id) => id === 'review' });
    handle(tool('c1', 'write', { filePath: 'r.md', content: 'ok' }, 'success', 'review'));
    handle(tool('c2', 'bash', { command: 'make' }, 'success', 'review'));
    handle(idle('review'));
    await vi.waitFor(() => expect(backend.recordProvenance).toHaveBeenCalledTimes(1));
    expect(backend.recordRun).not.toHaveBeenCalled();
    expect(backend.commitWorkspaceSnapshot).not.toHaveBeenCalled();
  });

  it('snapshots an idle session under its title or id, but not after the user stopped it', async () => {
    const stopped = new Set(['s1']);
    const { backend, handle } = recorder({
      wasInterrupted: (id) => stopped.has(id),
      sessionTitle: (id) => (id === 's2' ? 'Fit the model' : ''),
    });
    handle(idle('s1'));
    expect(backend.commitWorkspaceSnapshot).not.toHaveBeenCalled();
    stopped.delete('s1');
    handle(idle('s1'));
    handle(idle('s2'));
    expect(backend.commitWorkspaceSnapshot.mock.calls).toEqual([
      ['Snapshot session changes (s1)'],
      ['Snapshot session changes (Fit the model)'],
    ]);
    await vi.waitFor(() => expect(backend.log).toHaveBeenCalledTimes(2));
    expect(backend.log.mock.calls).toEqual([['git snapshot ✓ s1'], ['git snapshot ✓ s2']]);
  });

  it.each<[string, () => Promise<unknown>, string[]]>([
    ['made', () => Promise.resolve(true), ['git snapshot ✓ s1']],
    ['nothing to commit', () => Promise.resolve(false), []],
    [
      'failed',
      () => Promise.reject(new Error('index.lock exists')),
      ['git snapshot skipped for s1: Error: index.lock exists'],
    ],
  ])('logs a snapshot that was %s', async (_name, snapshot, lines) => {
    const { backend, handle } = recorder({}, snapshot);
    handle(idle('s1'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(backend.log.mock.calls).toEqual(lines.map((line) => [line]));
  });
});

it('remembered keys drop the oldest once full', () => {
  const keys = new RememberedKeys(3);
  ['a', 'b', 'c', 'd'].forEach((key) => keys.add(key));
  expect(['a', 'b', 'c', 'd'].map((key) => keys.has(key))).toEqual([false, true, true, true]);
});
