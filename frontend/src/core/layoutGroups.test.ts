import { describe, expect, it } from 'vitest';
import {
  groupLabel,
  inferGroupProject,
  projectOfFolder,
  readLastScreens,
  readStoredLayout,
  sessionFromAddress,
  type Group,
} from './layoutGroups';
import { IdSource, type LeafNode } from './layoutTree';

const pane = (id: string, extra: Partial<LeafNode> = {}) => ({
  kind: 'leaf',
  id,
  sessionId: null,
  ...extra,
});
const group = (id: string, tree: unknown, extra: object = {}) => ({
  id,
  name: '',
  tree,
  focusedLeafId: null,
  zoomedLeafId: null,
  ...extra,
});
const stored = (groups: unknown[], activeGroupId: unknown = 'g1') =>
  JSON.stringify({ groups, activeGroupId });

describe('reading a stored layout', () => {
  it('drops bad pane contents and project ids one by one and keeps the counters', () => {
    const ids = new IdSource();
    const text = stored(
      [
        group(
          'g1',
          {
            kind: 'split',
            id: 'p7',
            dir: 'row',
            children: [
              pane('p2', { content: { kind: 'spreadsheet' } as never }),
              pane('p5', { content: { kind: 'terminal', cwd: '/w' } }),
            ],
            sizes: [0.5, 0.5],
          },
          { zoomedLeafId: 'p2', focusedLeafId: 'p5', projectId: 42 },
        ),
        group('g3', null, { projectId: 'proj' }),
      ],
      'g9',
    );
    const layout = readStoredLayout(text, ids)!;
    const [first, second] = layout.groups as [Group, Group];
    expect(layout.activeGroupId).toBe('g1');
    expect(first.tree?.kind === 'split' && first.tree.children[0]).toEqual(pane('p2'));
    expect(first.tree?.kind === 'split' && first.tree.children[1]).toEqual(
      pane('p5', { content: { kind: 'terminal', cwd: '/w' } }),
    );
    expect(first).toMatchObject({ zoomedLeafId: null, focusedLeafId: 'p5' });
    expect('projectId' in first).toBe(false);
    expect(second.projectId).toBe('proj');
    expect([ids.nextPaneId(), ids.nextGroupId()]).toEqual(['p8', 'g4']);
  });

  it.each([
    ['nothing stored', null],
    ['text that is not JSON', '{"groups":'],
    ['no screens', stored([])],
    ['an active id that is not a text', stored([group('g1', null)], 1)],
    ['a screen without a name', stored([{ id: 'g1', tree: null }])],
    [
      'a split with one child',
      stored([
        group('g1', { kind: 'split', id: 'p1', dir: 'row', children: [pane('p2')], sizes: [1] }),
      ]),
    ],
    [
      'sizes that do not match the children',
      stored([
        group('g1', {
          kind: 'split',
          id: 'p1',
          dir: 'col',
          children: [pane('p2'), pane('p3')],
          sizes: [1],
        }),
      ]),
    ],
    [
      'a bad artifact',
      stored([group('g1', pane('p1', { artifact: { kind: 'artifact' } as never }))]),
    ],
  ])('discards the whole layout for %s', (_name, text) => {
    expect(readStoredLayout(text, new IdSource())).toBeUndefined();
  });
});

it('the last-screen map keeps only text entries of an object', () => {
  expect(readLastScreens('{"":"g1","p":"g2","q":3}')).toEqual({ '': 'g1', p: 'g2' });
  expect(readLastScreens('["g1"]')).toEqual({});
  expect(readLastScreens('nope')).toEqual({});
});

it('the address names a conversation only under /live/', () => {
  expect(sessionFromAddress('/live/ses%201')).toBe('ses 1');
  expect(sessionFromAddress('/live')).toBeNull();
  expect(sessionFromAddress('/runs/x')).toBeNull();
});

describe('projects of screens', () => {
  const projects = [
    { id: 'outer', path: 'C:\\Work\\Atlas' },
    { id: 'inner', path: '/home/r/atlas/sub' },
    { id: 'home', path: '/home/r/atlas' },
  ];

  it.each([
    ['c:/work/atlas/data', 'outer'],
    ['/home/r/atlas/sub/x', 'inner'],
    ['/home/r/atlas', 'home'],
    ['/home/r/atlas-old', ''],
    ['', ''],
  ])('the folder %s belongs to %s', (folder, project) => {
    expect(projectOfFolder(projects, folder)).toBe(project);
  });

  it('a screen takes its first conversation in a project, else its first folder pane in one', () => {
    const dirs: Record<string, string> = { s1: '/elsewhere', s2: '/home/r/atlas/' };
    const byConversation = group('g1', {
      kind: 'split',
      id: 'p9',
      dir: 'row',
      children: [
        pane('p1', { sessionId: 's1' }),
        pane('p2', { content: { kind: 'files', path: '/home/r/atlas/sub' } }),
        pane('p3', { sessionId: 's2' }),
      ],
      sizes: [0.3, 0.3, 0.4],
    }) as Group;
    expect(inferGroupProject(byConversation, projects, (id) => dirs[id])).toBe('home');
    const byFolder = group(
      'g2',
      pane('p4', { content: { kind: 'terminal', cwd: '/home/r/atlas/sub/deep' } }),
    ) as Group;
    expect(inferGroupProject(byFolder, projects, () => undefined)).toBe('inner');
  });
});

it('a screen label is its name, else its first pane, else its position', () => {
  const label = (g: object) =>
    groupLabel(
      g as Group,
      1,
      (n) => `Screen ${n}`,
      (content) => (content.kind === 'terminal' ? (content.name ?? 'Terminal') : 'Files'),
      (id) => (id === 's1' ? 'Fit the model' : undefined),
    );
  expect(label(group('g1', null, { name: '  Analysis ' }))).toBe('Analysis');
  expect(label(group('g1', pane('p1', { sessionId: 's1' })))).toBe('Fit the model');
  expect(label(group('g1', pane('p1', { content: { kind: 'terminal' } })))).toBe('Terminal');
  expect(label(group('g1', null))).toBe('Screen 2');
});
