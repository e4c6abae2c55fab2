import { expect, it } from 'vitest';
import type { LayoutNode } from './layoutTree';
import { dropAction } from './paneDrop';

const tree: LayoutNode = {
  kind: 'split',
  id: 'p3',
  dir: 'row',
  children: [
    { kind: 'leaf', id: 'p1', sessionId: 'a' },
    { kind: 'leaf', id: 'p2', sessionId: null },
  ],
  sizes: [0.5, 0.5],
};
const session = { kind: 'session' as const, sessionId: 'b' };
const shownSession = { kind: 'session' as const, sessionId: 'a' };
const pane = (leafId: string) => ({ kind: 'pane' as const, leafId, sessionId: null });

it.each([
  ['no target', session, null, null],
  ['a screen tab', pane('p1'), { groupTab: 'g2' }, null],
  ['a pane on itself', pane('p2'), { leafId: 'p2', edge: 'left' }, null],
  [
    'a pane of this screen',
    pane('p2'),
    { leafId: 'p1', edge: 'top' },
    { kind: 'moveLeaf', leafId: 'p2', targetId: 'p1', edge: 'top' },
  ],
  [
    'a pane of another screen',
    pane('p9'),
    { leafId: 'p1', edge: 'left' },
    { kind: 'moveLeafToActiveGroup', leafId: 'p9', targetId: 'p1', edge: 'left' },
  ],
  [
    'a conversation already shown here',
    shownSession,
    { leafId: 'p2', edge: 'bottom' },
    { kind: 'moveLeaf', leafId: 'p1', targetId: 'p2', edge: 'bottom' },
  ],
  ['a shown conversation on its own pane', shownSession, { leafId: 'p1', edge: 'left' }, null],
  [
    'a new conversation',
    session,
    { leafId: 'p2', edge: 'right' },
    { kind: 'dockSession', targetId: 'p2', edge: 'right', sessionId: 'b' },
  ],
] as const)('%s', (_name, source, target, action) => {
  expect(dropAction(source, target, tree)).toEqual(action);
});
