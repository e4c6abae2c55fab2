// Placing panes: splitting, opening content and documents, docking a conversation, and showing an
// artifact the agent presented.
import { projectOf } from '../core/layoutGroups';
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
} from '../core/layoutTree';
import { onePane, type LayoutAccess } from './layoutAccess';
import type { LayoutState } from './layoutState';

type PanePlacement = Pick<
  LayoutState,
  'split' | 'showDocumentPane' | 'openContentPane' | 'dockSession' | 'presentArtifact'
>;

export function panePlacement(access: LayoutAccess): PanePlacement {
  const { get, ids, commit, active, activeProject, changeActive, pin, newGroup, placeBesideFocus } =
    access;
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
  };
}
