import { describe, expect, it } from 'vitest';
import type { SidePanel } from '../../stores/sessionFields';
import { closedPanel, showList } from '../../stores/sidePanels';
import type { ViewBlock } from '../Conversation/threadModel';
import { hasSubagents, jupyterNotebook, notebooksOf, shownPanel } from './paneModel';

const artifact = (path: string, tool: string): ViewBlock => ({
  kind: 'artifact',
  path,
  filename: path.split('/').pop()!,
  artifact: 'notebook',
  tool,
});

describe('notebooks of a thread', () => {
  const blocks: ViewBlock[] = [
    artifact('work/fit.ipynb', 'write'),
    artifact('results/fit.png', 'write'),
    artifact('work/fit.ipynb', 'edit'),
    artifact('work/Explore.IPYNB', 'jupyter_execute'),
  ];
  it('lists each notebook file once, in order', () => {
    expect(notebooksOf(blocks).map((notebook) => notebook.path)).toEqual([
      'work/fit.ipynb',
      'work/Explore.IPYNB',
    ]);
  });
  it.each([
    [new Set<string>(), 'work/Explore.IPYNB'],
    [new Set(['work/Explore.IPYNB']), undefined],
  ])('opens a Jupyter-made notebook once (opened %o)', (opened, expected) => {
    expect(jupyterNotebook(blocks, opened)?.path).toBe(expected);
  });
});

it.each([
  ['a task call', { kind: 'tool-call', tool: 'task', title: 'x', status: 'running' }, true],
  [
    'a call with a child session',
    { kind: 'tool-call', tool: 'delegate', title: 'x', status: 'success', childSessionId: 'c1' },
    true,
  ],
  ['another call', { kind: 'tool-call', tool: 'bash', title: 'x', status: 'success' }, false],
  ['agent text', { kind: 'agent', markdown: 'task' }, false],
] as [string, ViewBlock, boolean][])('%s: has sub-agents = %s', (_, block, expected) => {
  expect(hasSubagents([block])).toBe(expected);
});

describe('shownPanel', () => {
  const file = { kind: 'artifact' as const, path: 'a.csv', filename: 'a.csv', artifact: 'table' };
  it.each([
    ['nothing', undefined, null],
    ['all closed', closedPanel(), null],
    [
      'a file over every list',
      { ...closedPanel(), artifact: file, showFiles: true, showTrajectory: true },
      'artifact',
    ],
    ['files over sub-agents', { ...closedPanel(), showFiles: true, showAgents: true }, 'files'],
    ['files over runs', { ...closedPanel(), showFiles: true, showRuns: true }, 'files'],
    ['runs over sub-agents', { ...closedPanel(), showRuns: true, showAgents: true }, 'runs'],
    [
      'sub-agents over the trajectory',
      { ...closedPanel(), showAgents: true, showTrajectory: true },
      'agents',
    ],
    ['the trajectory', showList(undefined, 'showTrajectory', true), 'trajectory'],
  ] as [string, SidePanel | undefined, string | null][])('%s', (_, panel, expected) => {
    expect(shownPanel(panel)).toBe(expected);
  });
});
