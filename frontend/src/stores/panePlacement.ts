// Placing panes: splitting, opening content and documents, docking a conversation, showing an
// artifact the agent presented, and moving panes within and between screens.
import { projectOf, type Group } from '../core/layoutGroups';
import {
  findLeaf,
  insertLeaf,
  isDockedOn,
  leaves,
  makeArtifactLeaf,
  makeContentLeaf,
  makeLeaf,
  removeLeaf,
  updateLeaf,
  type Edge,
  type LayoutNode,
  type LeafNode,
} from '../core/layoutTree';
import { emptied, onePane, type LayoutAccess } from './layoutAccess';
import type { LayoutState } from './layoutState';

type PanePlacement = Pick<
  LayoutState,
  | 'split'
  | 'showDocumentPane'
  | 'openContentPane'
  | 'dockSession'
  | 'presentArtifact'
  | 'moveLeaf'
  | 'moveLeafToActiveGroup'
>;

export function panePlacement(access: LayoutAccess): PanePlacement {
  const {
    get,
    ids,
    commit,
    active,
    activeProject,
    changeActive,
    pin,
    newGroup,
    placeBesideFocus,
    groupOfLeaf,
  } = access;
  return {
    split: (dir, sessionId) => {
      const group = active();
      if (!group?.tree || !group.focusedLeafId || !findLeaf(group.tree, group.focusedLeafId)) {
        return null;
      }
      pin();
      const leaf = makeLeaf(ids, sessionId);
      placeBesideFocus(leaf, dir === 'row' ? 'right' : 'bottom');
      return leaf.id;
    },

    showDocumentPane: (content) => {
      const group = active();
      const document = leaves(group?.tree ?? null).find(
        (leaf) => leaf.content?.kind === 'notebook' || leaf.content?.kind === 'editor',
      );
      if (!group?.tree || !document) return get().openContentPane(content);
      changeActive({
        tree: updateLeaf(group.tree, document.id, (leaf) => ({ ...leaf, content })),
        focusedLeafId: document.id,
        zoomedLeafId: null,
      });
      return document.id;
    },

    openContentPane: (content, dir = 'row') => {
      pin();
      const leaf = makeContentLeaf(ids, content);
      placeBesideFocus(leaf, dir === 'row' ? 'right' : 'bottom');
      return leaf.id;
    },

    dockSession: (targetId, edge, sessionId) => {
      pin();
      const group = active();
      if (!group) return null;
      if (!group.tree) {
        const leaf = makeLeaf(ids, sessionId);
        changeActive(onePane(leaf));
        return leaf.id;
      }
      if (!findLeaf(group.tree, targetId)) return group.focusedLeafId;
      const leaf = makeLeaf(ids, sessionId);
      changeActive({
        tree: insertLeaf(ids, group.tree, targetId, edge, leaf),
        focusedLeafId: leaf.id,
        zoomedLeafId: null,
      });
      return leaf.id;
    },

    presentArtifact: (sessionId, artifact, placement, target = 'current-screen') => {
      pin();
      const side: Edge = placement === 'bottom' ? 'bottom' : 'right';
      if (target !== 'current-screen') {
        const conversation = makeLeaf(ids, sessionId);
        const shown = makeArtifactLeaf(ids, sessionId, artifact);
        const owner = get().groups.find((group) =>
          leaves(group.tree).some(
            (leaf) => leaf.sessionId === sessionId && !leaf.artifact && !leaf.content,
          ),
        );
        const group = newGroup(owner ? projectOf(owner) : activeProject(), {
          tree: insertLeaf(ids, conversation, conversation.id, side, shown),
          focusedLeafId: shown.id,
          zoomedLeafId: null,
        });
        group.name = artifact.title || artifact.filename;
        commit({
          groups: [...get().groups, group],
          activeGroupId: group.id,
          ephemeralGroupId: null,
        });
        return shown.id;
      }
      const group = active();
      if (!group?.tree) return null;
      const panes = leaves(group.tree);
      const anchor =
        panes.find((leaf) => leaf.sessionId === sessionId && !leaf.artifact && !leaf.content) ??
        panes.find((leaf) => leaf.id === group.focusedLeafId) ??
        panes[0];
      if (!anchor) return null;
      const existing = panes.find(
        (leaf) => leaf.sessionId === sessionId && leaf.artifact?.path === artifact.path,
      );
      let tree = group.tree;
      let shownId: string;
      if (
        existing &&
        (!placement || existing.id === anchor.id || isDockedOn(tree, anchor.id, existing.id, side))
      ) {
        tree = updateLeaf(tree, existing.id, (leaf) => ({ ...leaf, artifact }));
        shownId = existing.id;
      } else {
        if (existing) tree = removeLeaf(tree, existing.id)?.tree ?? tree;
        const shown = makeArtifactLeaf(ids, sessionId, artifact);
        tree = insertLeaf(ids, tree, anchor.id, side, shown);
        shownId = shown.id;
      }
      changeActive({ tree, focusedLeafId: shownId, zoomedLeafId: null });
      return shownId;
    },

    moveLeaf: (leafId, targetId, edge) => {
      const group = active();
      if (leafId === targetId || !group?.tree) return;
      const moving = findLeaf(group.tree, leafId);
      if (!moving || !findLeaf(group.tree, targetId)) return;
      pin();
      const removed = removeLeaf(group.tree, leafId);
      if (!removed) return;
      const tree = insertLeaf(ids, removed.tree, targetId, edge, moving);
      const previous = group.focusedLeafId;
      const focusedLeafId =
        previous === leafId || !previous || !findLeaf(tree, previous) ? leafId : previous;
      changeActive({ tree, focusedLeafId, zoomedLeafId: null });
    },

    moveLeafToActiveGroup: (leafId, targetId, edge) => {
      pin();
      const current = active();
      const source = groupOfLeaf(leafId);
      if (!current || !source?.tree || source.id === current.id) return;
      const moving = findLeaf(source.tree, leafId) as LeafNode;
      let tree: LayoutNode;
      if (!current.tree) tree = moving;
      else if (findLeaf(current.tree, targetId))
        tree = insertLeaf(ids, current.tree, targetId, edge, moving);
      else return;
      const removed = removeLeaf(source.tree, leafId);
      const sourceChange: Partial<Group> = removed
        ? {
            tree: removed.tree,
            focusedLeafId: removed.nextFocus,
            zoomedLeafId:
              source.zoomedLeafId && findLeaf(removed.tree, source.zoomedLeafId)
                ? source.zoomedLeafId
                : null,
          }
        : emptied;
      commit({
        groups: get().groups.map((group) => {
          if (group.id === source.id) return { ...group, ...sourceChange };
          if (group.id === current.id)
            return { ...group, tree, focusedLeafId: leafId, zoomedLeafId: null };
          return group;
        }),
      });
    },
  };
}
