// Changing panes in place: a terminal's recorded state and name, closing, focus, split sizes, the
// conversation shown, zoom, and panes whose conversation is gone.
import {
  adjacentLeafId,
  findLeaf,
  leaves,
  makeLeaf,
  removeLeaf,
  setLeafSession,
  setSplitSizes as setTreeSplitSizes,
  updateLeaf,
  type LayoutNode,
  type PaneContent,
} from '../core/layoutTree';
import { emptied, onePane, type LayoutAccess } from './layoutAccess';
import type { LayoutState } from './layoutState';

type PaneEdits = Pick<
  LayoutState,
  | 'recordTerminal'
  | 'renamePane'
  | 'closeFocused'
  | 'closePane'
  | 'focusLeaf'
  | 'focusAdjacent'
  | 'setSplitSizes'
  | 'bindSession'
  | 'setLeafZoom'
  | 'toggleZoom'
  | 'reset'
  | 'pruneSessions'
>;

export function paneEdits(access: LayoutAccess): PaneEdits {
  const { get, ids, commit, active, replaceGroup, changeActive, groupOfLeaf } = access;
  return {
    recordTerminal: (leafId, probe) => {
      const group = groupOfLeaf(leafId);
      const pane = group && findLeaf(group.tree, leafId);
      if (!group?.tree || pane?.content?.kind !== 'terminal') return;
      const old = pane.content;
      const cwd = probe.cwd ?? old.cwd;
      const agent = probe.agent
        ? { ...probe.agent, running: true }
        : old.agent && { ...old.agent, running: false };
      const sameAgent =
        agent?.kind === old.agent?.kind &&
        agent?.sessionId === old.agent?.sessionId &&
        agent?.running === old.agent?.running;
      if (cwd === old.cwd && sameAgent) return;
      const content: PaneContent = { ...old, kind: 'terminal' };
      if (cwd === undefined) delete content.cwd;
      else content.cwd = cwd;
      if (agent === undefined) delete content.agent;
      else content.agent = agent;
      replaceGroup(group.id, {
        tree: updateLeaf(group.tree, leafId, (leaf) => ({ ...leaf, content })),
      });
    },

    renamePane: (leafId, name) => {
      const group = active();
      const pane = findLeaf(group?.tree ?? null, leafId);
      if (!group?.tree || pane?.content?.kind !== 'terminal') return;
      const content: PaneContent = { ...pane.content };
      const trimmed = name.trim();
      if (trimmed) content.name = trimmed;
      else delete content.name;
      changeActive({ tree: updateLeaf(group.tree, leafId, (leaf) => ({ ...leaf, content })) });
    },

    closeFocused: () => {
      const focused = get().focusedLeafId;
      if (focused) get().closePane(focused);
    },

    closePane: (leafId) => {
      const group = active();
      if (!group?.tree) return;
      if (group.tree.kind === 'leaf') {
        if (group.tree.id === leafId) changeActive(emptied);
        return;
      }
      const removed = removeLeaf(group.tree, leafId);
      if (!removed) return;
      const focusedLeafId =
        group.focusedLeafId === leafId ? removed.nextFocus : group.focusedLeafId;
      changeActive({ tree: removed.tree, focusedLeafId, zoomedLeafId: null });
    },

    focusLeaf: (leafId) => {
      const group = active();
      if (group?.focusedLeafId === leafId || !findLeaf(group?.tree ?? null, leafId)) return;
      changeActive({ focusedLeafId: leafId });
    },

    focusAdjacent: (dir) => {
      const group = active();
      if (!group?.tree) return;
      get().focusLeaf(adjacentLeafId(group.tree, group.focusedLeafId ?? '', dir));
    },

    setSplitSizes: (splitId, sizes) => {
      const group = active();
      if (!group?.tree) return;
      const tree = setTreeSplitSizes(group.tree, splitId, sizes);
      if (tree !== group.tree) changeActive({ tree });
    },

    bindSession: (leafId, sessionId) => {
      const group = groupOfLeaf(leafId);
      if (!group?.tree) return;
      replaceGroup(group.id, { tree: setLeafSession(group.tree, leafId, sessionId) });
    },

    setLeafZoom: (leafId, zoom) => {
      const group = active();
      if (!group?.tree || !findLeaf(group.tree, leafId)) return;
      changeActive({ tree: updateLeaf(group.tree, leafId, (leaf) => ({ ...leaf, zoom })) });
    },

    toggleZoom: (leafId) => {
      const group = active();
      const id = leafId ?? group?.focusedLeafId;
      if (!group?.tree || !id || !findLeaf(group.tree, id)) return;
      changeActive({ zoomedLeafId: group.zoomedLeafId === id ? null : id });
    },

    reset: (sessionId) => changeActive(onePane(makeLeaf(ids, sessionId))),

    pruneSessions: (known) => {
      let changed = false;
      const groups = get().groups.map((group) => {
        if (!group.tree) return group;
        const gone = leaves(group.tree).filter(
          (leaf) => leaf.sessionId !== null && !known.has(leaf.sessionId),
        );
        if (gone.length === 0) return group;
        changed = true;
        if (gone.length === leaves(group.tree).length) return { ...group, ...emptied };
        let tree: LayoutNode = group.tree;
        for (const leaf of gone) tree = removeLeaf(tree, leaf.id)?.tree ?? tree;
        const keep = (id: string | null) => (id && findLeaf(tree, id) ? id : null);
        return {
          ...group,
          tree,
          focusedLeafId: keep(group.focusedLeafId) ?? leaves(tree)[0]?.id ?? null,
          zoomedLeafId: keep(group.zoomedLeafId),
        };
      });
      if (changed) commit({ groups });
    },
  };
}
