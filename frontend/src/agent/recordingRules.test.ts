import { describe, expect, it } from 'vitest';
import {
  commandPieces,
  isRunLikeCommand,
  parsePatch,
  provenanceFromToolCall,
  runFromToolCall,
  runSurface,
  type ToolEvent,
} from './recordingRules';

function call(tool: string, input: unknown, fields: Partial<ToolEvent> = {}): ToolEvent {
  return {
    type: 'tool.updated',
    sessionId: 's1',
    callId: 'c1',
    tool,
    status: 'success',
    input,
    ...fields,
  };
}

const PATCH = [
  'intro line that is not part of any file',
  '*** Begin Patch',
  '*** Add File: notes/a.txt',
  '+x',
  '+y',
  '*** Update File: b.txt',
  '@@',
  '-old',
  '+new',
  '*** Delete File: c.txt',
  '*** Update File: src/old.py  ',
  '*** Move to: src/d.py',
  ' keep',
  '*** End Patch',
  '*** Add File: after-the-end.txt',
  '+ignored',
].join('\n');

describe('patch texts', () => {
  it('split into one section per file, with moves and the end line honoured', () => {
    expect(parsePatch(PATCH)).toEqual([
      { path: 'notes/a.txt', op: 'add', body: '+x\n+y' },
      { path: 'b.txt', op: 'update', body: '@@\n-old\n+new' },
      { path: 'c.txt', op: 'delete', body: '' },
      { path: 'src/d.py', op: 'update', body: ' keep' },
    ]);
  });

  it('with four asterisks or no headers yield nothing', () => {
    expect(parsePatch('**** Add File: a.txt\n+x')).toEqual([]);
    expect(parsePatch('+x\n+y')).toEqual([]);
  });
});

describe('the files a tool call wrote', () => {
  it.each<[string, ToolEvent, object[]]>([
    [
      'a patch: added content without the plus, updates as diffs, deletions not at all',
      call('apply_patch', { patchText: PATCH }),
      [
        { path: 'notes/a.txt', tool: 'apply_patch', content: 'x\ny', log: 'apply_patch → a.txt' },
        { path: 'b.txt', tool: 'apply_patch', diff: '@@\n-old\n+new', log: 'apply_patch → b.txt' },
        { path: 'src/d.py', tool: 'apply_patch', diff: ' keep', log: 'apply_patch → d.py' },
      ],
    ],
    ['a patch whose text is not text', call('apply_patch', { patchText: 3 }), []],
    [
      'a write keeps its content trimmed; a title ending with the file name is not the log',
      call('write', { filePath: 'out/r.csv', content: '\n  a,b\n1,2 \n' }, { title: 'out/r.csv' }),
      [{ path: 'out/r.csv', tool: 'write', content: 'a,b\n1,2', log: 'write → out/r.csv' }],
    ],
    [
      'an edit without content records the diff; another title is the log',
      call(
        'Edit',
        { path: ' a.py ', old_str: 'x' },
        { diff: '-x\n+y', title: '  Renamed the loop  ' },
      ),
      [{ path: 'a.py', tool: 'Edit', diff: '-x\n+y', log: 'Renamed the loop' }],
    ],
    [
      'a replacement records the diff: its new text is a fragment, not the file',
      call('str_replace_editor', { file_path: 'a.py', new_str: 'y = 2' }, { diff: '-x\n+y' }),
      [
        {
          path: 'a.py',
          tool: 'str_replace_editor',
          diff: '-x\n+y',
          log: 'str_replace_editor → a.py',
        },
      ],
    ],
    [
      'a file the replacement tool creates records its whole text',
      call('str_replace_editor', { command: 'create', path: 'b.py', file_text: 'z = 3' }),
      [
        {
          path: 'b.py',
          tool: 'str_replace_editor',
          content: 'z = 3',
          log: 'str_replace_editor → b.py',
        },
      ],
    ],
    ['a write that is still running', call('write', { filePath: 'a' }, { status: 'running' }), []],
    ['a write that failed', call('write', { filePath: 'a' }, { status: 'failed' }), []],
    ['a write without a path', call('write', { filePath: '  ', content: 'x' }), []],
    ['a read', call('read', { filePath: 'a.py' }), []],
    ['a notebook read', call('jupyter_read_cells', { notebook_path: 'n.ipynb' }), []],
    [
      'a notebook insert records the notebook without content',
      call('jupyter_insert_cell', { notebook_path: 'nb/n.ipynb', content: 'print(1)' }),
      [
        {
          path: 'nb/n.ipynb',
          tool: 'jupyter_insert_cell',
          log: 'jupyter_insert_cell → nb/n.ipynb',
        },
      ],
    ],
    [
      'a notebook insert into a file that is no notebook',
      call('jupyter_insert_cell', { path: 'n.py' }),
      [],
    ],
  ])('%s', (_name, event, entries) => {
    expect(provenanceFromToolCall(event)).toEqual(entries);
  });
});

describe('command lines', () => {
  it('lose their prefixes and ssh hops, piece by piece', () => {
    expect(
      commandPieces(
        'cd "my dir"; X=1 nohup timeout 60 python a.py || stdbuf -oL -eL make all\nssh gpu1 "python train.py"',
      ),
    ).toEqual([
      { text: 'cd "my dir"', remote: false },
      { text: 'python a.py', remote: false },
      { text: 'make all', remote: false },
      { text: 'python train.py', remote: true },
    ]);
  });

  it.each<[string, string, boolean]>([
    ['cd analysis && python fit.py', 'local', true],
    ['ls -la', 'local', false],
    ['git status', 'local', false],
    ['bash scripts/run.sh', 'local', true],
    ['./run_all.sh --fast', 'local', true],
    ['bash -c "echo hi"', 'local', false],
    ['A="x y" nohup timeout 30 python3.11 train.py', 'local', true],
    ['C:\\Tools\\Python\\python.exe fit.py', 'local', true],
    ['"/opt/My Tools/Rscript" plot.R', 'local', true],
    ['sbatch job.sh', 'hpc', true],
    ['modal run app.py', 'modal', true],
    ['papermill in.ipynb out.ipynb', 'jupyter', true],
    ['jupyter nbconvert --execute n.ipynb', 'jupyter', true],
    ['modal token new', 'local', false],
    // A program started on another machine is no run of this one.
    ["ssh gpu1 'python train.py'", 'local', false],
    ['ssh gpu1 ./train.sh && python local.py', 'local', true],
  ])('%s: surface %s, run-like %s', (command, surface, runLike) => {
    expect(runSurface(command)).toBe(surface);
    expect(isRunLikeCommand(command)).toBe(runLike);
  });
});

describe('the run a shell call made', () => {
  it('is recorded with its output, times and outcome', () => {
    const event = call(
      'bash',
      { command: '  python fit.py  ' },
      { status: 'failed', output: 'Traceback', startedAt: 10, endedAt: 20 },
    );
    expect(runFromToolCall(event)).toEqual({
      command: 'python fit.py',
      log: 'Traceback',
      startedAt: 10,
      endedAt: 20,
      status: 'failed',
      surface: 'local',
    });
  });

  it.each<[string, ToolEvent]>([
    ['still running', call('bash', { command: 'python a.py' }, { status: 'running' })],
    ['another tool', call('shell', { command: 'python a.py' })],
    ['no command', call('bash', { command: '   ' })],
    ['not a program run', call('bash', { command: 'git status' })],
    ['on a cluster', call('bash', { command: 'sbatch job.sh' })],
    ['through ssh', call('bash', { command: "ssh gpu1 'python train.py'" })],
  ])('is not recorded when %s', (_name, event) => {
    expect(runFromToolCall(event)).toBeUndefined();
  });
});
