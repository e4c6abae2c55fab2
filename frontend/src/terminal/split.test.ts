import { describe, expect, it } from 'vitest';
import { findLeaf, type LayoutNode } from '../core/layoutTree';
import { createLayoutStore } from '../stores/layout';
import { splitBesideTerminal } from './split';

function memoryStorage() {
  const map = new Map<string, string>();
  return {
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

/** A Screen whose only pane is a terminal, and the drafts aimed through the session store. */
function terminalScreen(cwd: string | undefined, startFolder?: string) {
  const layout = createLayoutStore({ storage: memoryStorage(), pathname: '/live' });
  const blank = layout.getState().focusedLeafId!;
  const leafId = layout.getState().openContentPane({ kind: 'terminal', ...(cwd ? { cwd } : {}) });
  layout.getState().closePane(blank);
  expect(layout.getState().tree).toMatchObject({ kind: 'leaf', id: leafId });
  const aimed: Record<string, string | null> = {};
  const stores = {
    layout: layout.getState(),
    aimPaneDraft: (paneId: string, folder: string) => void (aimed[paneId] = folder),
    startFolder,
  };
  return { layout, leafId, aimed, stores };
}

const split = (tree: LayoutNode | null) => (tree?.kind === 'split' ? tree : null);

describe('splitting beside a terminal', () => {
  it.each([
    ['right', 'row'],
    ['down', 'col'],
  ] as const)(
    'a session %s opens a conversation pane whose draft works in the terminal folder',
    (_name, dir) => {
      const { layout, leafId, aimed, stores } = terminalScreen('/home/r/project/data');
      splitBesideTerminal(stores, leafId, '/home/r/project/data', dir, 'session');
      const tree = split(layout.getState().tree);
      expect(tree?.dir).toBe(dir);
      const [first, second] = tree!.children;
      expect(first!.id).toBe(leafId);
      expect(second).toMatchObject({ kind: 'leaf', sessionId: null });
      expect(second!.kind === 'leaf' && second!.content).toBeFalsy();
      expect(aimed).toEqual({ [second!.id]: '/home/r/project/data' });
      expect(layout.getState().focusedLeafId).toBe(second!.id);
    },
  );

  it('a session beside a terminal whose folder is unknown aims nothing', () => {
    const { layout, leafId, aimed, stores } = terminalScreen(undefined);
    splitBesideTerminal(stores, leafId, undefined, 'row', 'session');
    expect(split(layout.getState().tree)?.children).toHaveLength(2);
    expect(aimed).toEqual({});
  });

  it('a terminal opens another terminal in the same folder and aims no draft', () => {
    const { layout, leafId, aimed, stores } = terminalScreen('/srv/w');
    splitBesideTerminal(stores, leafId, '/srv/w', 'col', 'terminal');
    const tree = split(layout.getState().tree);
    expect(tree?.dir).toBe('col');
    const added = tree!.children[1]!;
    expect(findLeaf(tree, added.id)?.content).toEqual({ kind: 'terminal', cwd: '/srv/w' });
    expect(aimed).toEqual({});
  });

  it.each([
    ['the pane has a folder', '/home/r/project', '/home/r/active', { cwd: '/home/r/project' }],
    ['a new conversation has none', undefined, '/home/r/active', { cwd: '/home/r/active' }],
    ['no project or workspace is known either', undefined, undefined, {}],
  ] as const)(
    'a terminal split where %s opens in the right folder',
    (_, cwd, startFolder, where) => {
      const { layout, leafId, stores } = terminalScreen(cwd, startFolder);
      splitBesideTerminal(stores, leafId, cwd, 'row', 'terminal');
      const added = split(layout.getState().tree)!.children[1]!;
      expect(findLeaf(layout.getState().tree, added.id)?.content).toEqual({
        kind: 'terminal',
        ...where,
      });
    },
  );
});
