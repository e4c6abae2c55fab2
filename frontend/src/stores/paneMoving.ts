// Moving panes: within a screen, and from another screen to the active one.
import type { Group } from '../core/layoutGroups';
import {
  findLeaf,
  insertLeaf,
  removeLeaf,
  type LayoutNode,
  type LeafNode,
} from '../core/layoutTree';
import { emptied, type LayoutAccess } from './layoutAccess';
import type { LayoutState } from './layoutState';

type PaneMoving = Pick<LayoutState, 'moveLeaf' | 'moveLeafToActiveGroup'>;

export function paneMoving(access: LayoutAccess): PaneMoving {
  const { get, ids, commit, active, changeActive, pin, groupOfLeaf } = access;
  return {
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
