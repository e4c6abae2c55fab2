import { describe, expect, it } from 'vitest';
import type { SessionSummary } from './agentRecords';
import {
  readProject,
  defaultTitle,
  firstOf,
  groupByTime,
  groupSessions,
  isInsideFolder,
  relativeAge,
  sidebarProjects,
  sidebarSection,
  timeGroupOf,
  type ProjectEntry,
} from './sidebarModel';

const project = (id: string, fields: Partial<ProjectEntry> = {}): ProjectEntry => ({
  id,
  name: id,
  path: `/work/${id}`,
  createdAt: 0,
  pinned: false,
  imported: false,
  importedFrom: null,
  importMode: null,
  ...fields,
});

const session = (id: string, fields: Partial<SessionSummary> = {}): SessionSummary => ({
  id,
  title: id,
  ...fields,
});

describe('the sidebar project list', () => {
  it('shows the pinned projects, then five unpinned by recency, and counts the rest', () => {
    const projects = [
      ...Array.from({ length: 7 }, (_, n) => project(`u${n}`, { createdAt: n * 10 })),
      project('p-old', { pinned: true, createdAt: 1 }),
      project('p-new', { pinned: true, createdAt: 2 }),
    ];
    // A session makes the oldest unpinned project the most recent one.
    const sessions = [session('s', { directory: '/work/u0', updated: 1000 })];
    const { byProject } = groupSessions(projects, sessions);
    const { shown, hidden } = sidebarProjects(projects, byProject);
    expect(shown.map((entry) => entry.id)).toEqual([
      'p-new',
      'p-old',
      'u0',
      'u6',
      'u5',
      'u4',
      'u3',
    ]);
    expect(hidden).toBe(2);
  });

  it('a session without a folder or a time does not make its project recent', () => {
    const projects = [project('a', { createdAt: 5 }), project('b', { createdAt: 6 })];
    const sessions = [session('s', { directory: '/work/a', created: 99 })];
    const { byProject } = groupSessions(projects, sessions);
    expect(sidebarProjects(projects, byProject).shown.map((entry) => entry.id)).toEqual(['b', 'a']);
  });
});

describe('grouping sessions under projects', () => {
  it('compares normalised folders, skips sub-sessions and keeps the store order', () => {
    const projects = [project('win', { path: 'C:\\Users\\Ada\\Proj\\' }), project('posix')];
    const sessions = [
      session('s1', { directory: 'c:/users/ada/proj' }),
      session('s2', { directory: '/work/posix/' }),
      session('child', { directory: '/work/posix', parentId: 's2' }),
      session('s3', { directory: '/work/POSIX' }),
      session('s4'),
      session('s5', { directory: '\\\\?\\C:\\Users\\Ada\\Proj' }),
    ];
    const { byProject, loose } = groupSessions(projects, sessions);
    expect(byProject.get('win')!.map((entry) => entry.id)).toEqual(['s1', 's5']);
    expect(byProject.get('posix')!.map((entry) => entry.id)).toEqual(['s2']);
    // POSIX folders keep their letter case.
    expect(loose.map((entry) => entry.id)).toEqual(['s3', 's4']);
  });

  it.each([
    [13, 12, 1],
    [12, 12, 0],
    [3, 3, 0],
  ])('%d sessions show %d and +%d', (count, shown, surplus) => {
    const list = firstOf(
      Array.from({ length: count }, (_, n) => n),
      12,
    );
    expect([list.shown.length, list.surplus]).toEqual([shown, surplus]);
  });
});

describe('time groups', () => {
  const now = new Date(2026, 2, 15, 10, 30);
  const at = (days: number, hours = 0) => new Date(2026, 2, 15 - days, hours).getTime();
  it.each([
    [at(0, 0), 'today'],
    [at(0, 0) - 1, 'yesterday'],
    [at(1, 0), 'yesterday'],
    [at(1, 0) - 1, 'week'],
    [at(7, 0), 'week'],
    [at(8, 0), 'month'],
    [at(30, 0), 'month'],
    [at(31, 0), 'older'],
    [undefined, 'older'],
  ])('%s is %s', (time, group) => {
    expect(timeGroupOf(time, now)).toBe(group);
  });

  it('lists groups in heading order and leaves empty ones out', () => {
    const groups = groupByTime([at(40), at(0, 9), at(40, 1)], (time) => time, now);
    expect(groups).toEqual([
      { group: 'today', items: [at(0, 9)] },
      { group: 'older', items: [at(40), at(40, 1)] },
    ]);
  });
});

describe('titles, ages, folders and sections', () => {
  it.each([
    [
      'New session - 2026-03-15T09:12:44.120Z',
      { kind: 'new', at: new Date('2026-03-15T09:12:44.120Z') },
    ],
    [
      'Child session - 2026-03-15T09:12:44Z',
      { kind: 'subtask', at: new Date('2026-03-15T09:12:44Z') },
    ],
    ['New session - yesterday', { kind: 'new', at: null }],
    ['Dose response fit', null],
    ['New session', null],
  ])('%s', (title, expected) => {
    expect(defaultTitle(title)).toEqual(expected);
  });

  const now = 100 * 365 * 86_400_000;
  it.each([
    [59_000, { unit: 'now' }],
    [60_000, { unit: 'minute', value: 1 }],
    [3_599_000, { unit: 'minute', value: 59 }],
    [23 * 3_600_000, { unit: 'hour', value: 23 }],
    [6 * 86_400_000, { unit: 'day', value: 6 }],
    [29 * 86_400_000, { unit: 'week', value: 4 }],
    [359 * 86_400_000, { unit: 'month', value: 11 }],
    [800 * 86_400_000, { unit: 'year', value: 2 }],
  ])('%d ms ago', (ago, age) => {
    expect(relativeAge(now - ago, now)).toEqual(age);
  });

  it.each([
    ['/home/ada/Tamsu/projects/x', '/home/ada/Tamsu', true],
    ['/home/ada/Tamsu/', '/home/ada/Tamsu', true],
    ['/home/ada/Tamsu2/x', '/home/ada/Tamsu', false],
    ['C:\\Users\\Ada\\Tamsu\\p', 'C:/Users/Ada/Tamsu', true],
    ['/home/ada', '/home/ada/Tamsu', false],
    ['/anything', '', false],
  ])('%s inside %s: %s', (folder, base, inside) => {
    expect(isInsideFolder(folder, base)).toBe(inside);
  });

  it.each([
    ['/live', 'work'],
    ['/history', 'work'],
    ['/files', 'spaces'],
    ['/runs/r1', 'spaces'],
    ['/filesystem', 'work'],
    ['/settings/memory', 'spaces'],
    ['/settings/compute', 'spaces'],
    ['/settings', 'settings'],
    ['/settings/general', 'settings'],
    ['/settings/unknown', 'settings'],
  ])('%s is in the %s section', (path, section) => {
    expect(sidebarSection(path)).toBe(section);
  });
});

describe('project records', () => {
  it.each([
    [1_700_000_000_000, 1_700_000_000_000],
    ['1700000000000', 1_700_000_000_000],
    ['2025-01-01T00:00:00Z', Date.UTC(2025, 0, 1)],
    ['soon', 0],
    [undefined, 0],
  ])('created at %j reads as %d', (createdAt, time) => {
    expect(readProject({ id: 'p', path: '/p', createdAt })?.createdAt).toBe(time);
  });

  it('needs an id and a folder', () => {
    expect(readProject({ id: 'p' })).toBeUndefined();
    expect(
      readProject({ id: 'p', path: '/w/p', importMode: 'copy', imported: true }),
    ).toMatchObject({
      name: 'p',
      importMode: 'copy',
      imported: true,
      pinned: false,
    });
  });
});
