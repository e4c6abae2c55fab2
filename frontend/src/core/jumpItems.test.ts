import { describe, expect, it } from 'vitest';
import type { Group } from './layoutGroups';
import { jumpItems, type JumpTexts } from './jumpItems';
import type { ProjectEntry } from './sidebarModel';

const texts: JumpTexts = {
  defaultProject: 'Default',
  newSession: (p) => `New session in ${p}`,
  newTerminal: (p) => `New terminal in ${p}`,
  newScreen: (p) => `New screen in ${p}`,
  screen: (n) => `Screen ${n}`,
  terminal: 'Terminal',
  files: 'Files',
  sessions: 'Sessions',
  agent: (kind) => (kind === 'claude' ? 'Claude Code' : 'Codex'),
};

const project = (id: string, name: string): ProjectEntry => ({
  id,
  name,
  path: `/work/${id}`,
  createdAt: 0,
  pinned: false,
  imported: false,
  importedFrom: null,
  importMode: null,
});

const group = (
  id: string,
  projectId: string | undefined,
  tree: Group['tree'],
  name = '',
): Group => ({
  id,
  name,
  projectId,
  tree,
  focusedLeafId: null,
  zoomedLeafId: null,
});

describe('jump palette items', () => {
  const items = jumpItems({
    groups: [
      group('g1', undefined, { kind: 'leaf', id: 'p1', sessionId: 's1' }),
      group('g2', 'b', {
        kind: 'leaf',
        id: 'p2',
        sessionId: null,
        content: {
          kind: 'terminal',
          cwd: '/work/b/src',
          agent: { kind: 'claude', sessionId: 'x', running: true },
        },
      }),
      group('g3', 'b', null, '  '),
      group('g4', 'b', null),
      group('g5', 'b', null, ' Figures '),
    ],
    activeGroupId: 'g4',
    projects: [project('b', 'beta'), project('a', 'Alpha')],
    sessions: [
      { id: 's1', title: 'Shown in a pane', updated: 5 },
      { id: 's2', title: 'Older', updated: 1, directory: '/work/a' },
      { id: 's3', title: '', updated: 9 },
      { id: 'child', title: 'Sub', parentId: 's2', updated: 10 },
    ],
    texts,
  });
  const rows = items.map((item) => [item.section, item.label, item.detail ?? '']);

  it('lists actions for the active project, then projects by name, Screens active project first', () => {
    expect(rows.slice(0, 9)).toEqual([
      ['actions', 'New session in beta', ''],
      ['actions', 'New terminal in beta', ''],
      ['actions', 'New screen in beta', ''],
      ['projects', 'Default', ''],
      ['projects', 'Alpha', '/work/a'],
      ['projects', 'beta', '/work/b'],
      ['screens', 'Terminal · src · Claude Code', 'beta'],
      // An unnamed Screen without panes, third of its project.
      ['screens', 'Screen 2', 'beta'],
      ['screens', 'Screen 3', 'beta'],
    ]);
    expect(rows.slice(9, 11)).toEqual([
      ['screens', 'Figures', 'beta'],
      ['screens', 'Shown in a pane', 'Default'],
    ]);
  });

  it('lists panes with their Screen, then sessions no pane shows, newest first', () => {
    expect(rows.slice(11)).toEqual([
      ['panes', 'Terminal · src · Claude Code', 'beta · Terminal · src · Claude Code'],
      ['panes', 'Shown in a pane', 'Default · Shown in a pane'],
      ['sessions', 'Sessions', 'Default'],
      ['sessions', 'Older', 'Alpha'],
    ]);
  });
});
