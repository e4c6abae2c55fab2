import { describe, expect, it } from 'vitest';
import { leaves, type LayoutNode } from '../core/layoutTree';
import { createLayoutStore } from './layout';

function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

const ids = (tree: LayoutNode | null) => leaves(tree).map((leaf) => leaf.sessionId ?? leaf.id);
const shape = (node: LayoutNode | null): unknown =>
  !node
    ? null
    : node.kind === 'leaf'
      ? (node.sessionId ?? node.id)
      : { [node.dir]: node.children.map(shape) };

describe('a fresh layout', () => {
  it('shows the conversation of the address, and a reload finds the same layout', () => {
    const storage = memoryStorage();
    const store = createLayoutStore({ storage, pathname: '/live/ses%20a' });
    expect(ids(store.getState().tree)).toEqual(['ses a']);
    store.getState().split('row', 'b');
    store.getState().split('col', 'c');
    const again = createLayoutStore({ storage, pathname: '/live' });
    expect(shape(again.getState().tree)).toEqual({ row: ['ses a', { col: ['b', 'c'] }] });
    expect(again.getState().focusedLeafId).toBe(store.getState().focusedLeafId);
    // New ids continue past the stored ones.
    const paneId = again.getState().split('row', 'd');
    expect(Number(paneId?.slice(1))).toBeGreaterThan(4);
  });

  it('a stored layout that cannot be repaired gives a fresh one', () => {
    const storage = memoryStorage({
      'ruvo.layout.v2': '{"groups":[{"id":1}],"activeGroupId":"g1"}',
    });
    const store = createLayoutStore({ storage, pathname: '/live' });
    expect(store.getState().groups).toHaveLength(1);
    expect(ids(store.getState().tree)).toEqual(['p1']);
  });
});

describe('ephemeral screen', () => {
  it('opening two conversations from a list reuses one screen; working in it keeps it', () => {
    const store = createLayoutStore({ storage: memoryStorage() });
    const { openSessionEphemeral } = store.getState();
    openSessionEphemeral('a');
    openSessionEphemeral('b');
    expect(store.getState().groups.map((g) => ids(g.tree))).toEqual([['p1'], ['b']]);
    store.getState().split('row', null);
    openSessionEphemeral('c');
    expect(store.getState().groups).toHaveLength(3);
  });

  it('a conversation already on a screen activates that screen and its pane', () => {
    const store = createLayoutStore({ storage: memoryStorage() });
    const first = store.getState().activeGroupId;
    store.getState().bindSession(store.getState().focusedLeafId!, 'a');
    store.getState().openInNewGroup('b');
    store.getState().openSessionEphemeral('a');
    expect(store.getState().activeGroupId).toBe(first);
    expect(store.getState().groups).toHaveLength(2);
  });
});

describe('closing', () => {
  it('the only pane leaves an empty screen; the only screen of a project stays, emptied', () => {
    const store = createLayoutStore({ storage: memoryStorage() });
    store.getState().closeFocused();
    expect(store.getState()).toMatchObject({ tree: null, focusedLeafId: null });
    store.getState().reset('a');
    store.getState().closeGroup(store.getState().activeGroupId);
    expect(store.getState().groups).toHaveLength(1);
    expect(store.getState().tree).toBeNull();
  });

  it('closing the active screen activates its project neighbour at the same position', () => {
    const store = createLayoutStore({ storage: memoryStorage() });
    const [a, b, c] = [
      store.getState().activeGroupId,
      store.getState().addGroup(),
      store.getState().addGroup(),
    ];
    store.getState().setActiveGroup(b);
    store.getState().closeGroup(b);
    expect(store.getState().activeGroupId).toBe(c);
    store.getState().closeGroup(c);
    expect(store.getState().activeGroupId).toBe(a);
  });
});

it('moving a pane to another edge rearranges the tree and keeps the focus rule', () => {
  const store = createLayoutStore({ storage: memoryStorage() });
  store.getState().bindSession(store.getState().focusedLeafId!, 'a');
  const b = store.getState().split('row', 'b')!;
  const c = store.getState().split('row', 'c')!;
  store.getState().focusLeaf(b);
  store.getState().moveLeaf(c, b, 'top');
  expect(shape(store.getState().tree)).toEqual({ row: ['a', { col: ['c', 'b'] }] });
  expect(store.getState().focusedLeafId).toBe(b);
  store.getState().moveLeaf(c, c, 'left');
  expect(shape(store.getState().tree)).toEqual({ row: ['a', { col: ['c', 'b'] }] });
});

it('a pane dragged to another screen leaves its old screen focused on a neighbour', () => {
  const store = createLayoutStore({ storage: memoryStorage() });
  const first = store.getState().activeGroupId;
  store.getState().bindSession(store.getState().focusedLeafId!, 'a');
  const b = store.getState().split('row', 'b')!;
  store.getState().openInNewGroup('c');
  const target = store.getState().focusedLeafId!;
  store.getState().moveLeafToActiveGroup(b, target, 'left');
  expect(ids(store.getState().tree)).toEqual(['b', 'c']);
  expect(store.getState().focusedLeafId).toBe(b);
  const old = store.getState().groups.find((g) => g.id === first)!;
  expect(ids(old.tree)).toEqual(['a']);
  expect(old.focusedLeafId).toBe(old.tree?.id);
});

it('presenting the same file twice replaces the artifact pane', () => {
  const store = createLayoutStore({ storage: memoryStorage() });
  store.getState().bindSession(store.getState().focusedLeafId!, 'a');
  const artifact = {
    kind: 'artifact' as const,
    path: 'fig.png',
    filename: 'fig.png',
    artifact: 'x',
  };
  const first = store.getState().presentArtifact('a', artifact, 'right');
  const second = store.getState().presentArtifact('a', { ...artifact, artifact: 'y' }, 'right');
  expect(second).toBe(first);
  expect(leaves(store.getState().tree).map((l) => l.artifact?.artifact ?? null)).toEqual([
    null,
    'y',
  ]);
  const elsewhere = store.getState().presentArtifact('a', artifact, undefined, 'new-screen');
  expect(store.getState().groups.at(-1)).toMatchObject({
    name: 'fig.png',
    focusedLeafId: elsewhere,
  });
});

it('projects keep their last screen, get a new one when they have none, and release theirs', () => {
  const storage = memoryStorage();
  const store = createLayoutStore({ storage });
  store.getState().setActiveProject('alpha');
  const alphaFirst = store.getState().activeGroupId;
  const alphaSecond = store.getState().addGroup();
  store.getState().setActiveProject('');
  store.getState().setActiveProject('alpha');
  expect(store.getState().activeGroupId).toBe(alphaSecond);
  expect(JSON.parse(storage.map.get('ruvo.layout.lastScreenByProject')!)).toMatchObject({
    alpha: alphaSecond,
  });
  store.getState().releaseProject('alpha');
  expect(
    store
      .getState()
      .groups.filter((g) => g.id === alphaFirst || g.id === alphaSecond)
      .map((g) => g.projectId),
  ).toEqual(['', '']);
});

it('reconciling assigns unassigned screens, and strictly also screens of unknown projects', () => {
  const store = createLayoutStore({ storage: memoryStorage() });
  store.getState().setActiveProject('gone');
  store.getState().reconcileProjects(new Set(['kept']), () => 'kept', false);
  expect(store.getState().groups.map((g) => g.projectId)).toEqual(['kept', 'gone']);
  store.getState().reconcileProjects(new Set(['kept']), () => 'other', true);
  expect(store.getState().groups.map((g) => g.projectId)).toEqual(['kept', '']);
});

it('pruning drops panes of unknown conversations and keeps drafts and content', () => {
  const store = createLayoutStore({ storage: memoryStorage() });
  store.getState().bindSession(store.getState().focusedLeafId!, 'a');
  store.getState().split('row', 'b');
  store.getState().openContentPane({ kind: 'terminal' });
  store.getState().toggleZoom();
  store.getState().pruneSessions(new Set(['a']));
  expect(ids(store.getState().tree)).toHaveLength(2);
  expect(leaves(store.getState().tree).map((l) => l.content?.kind ?? l.sessionId)).toEqual([
    'a',
    'terminal',
  ]);
  expect(store.getState().zoomedLeafId).toBe(store.getState().focusedLeafId);
});

it('a terminal probe is recorded only when something changed', () => {
  const storage = memoryStorage();
  const store = createLayoutStore({ storage });
  const pane = store.getState().openContentPane({ kind: 'terminal', cwd: '/w' });
  store
    .getState()
    .recordTerminal(pane, { cwd: '/w/sub', agent: { kind: 'codex', sessionId: 'x' } });
  const saved = storage.map.get('ruvo.layout.v2');
  store
    .getState()
    .recordTerminal(pane, { cwd: '/w/sub', agent: { kind: 'codex', sessionId: 'x' } });
  expect(storage.map.get('ruvo.layout.v2')).toBe(saved);
  store.getState().recordTerminal(pane, {});
  const content = leaves(store.getState().tree).find((l) => l.id === pane)?.content;
  expect(content).toEqual({
    kind: 'terminal',
    cwd: '/w/sub',
    agent: { kind: 'codex', sessionId: 'x', running: false },
  });
});
