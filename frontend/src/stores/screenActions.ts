// Screens: opening a conversation on one, adding, closing, renaming and switching them.
import { projectGroups, projectOf, type Group } from '../core/layoutGroups';
import { leaves, makeContentLeaf, makeLeaf } from '../core/layoutTree';
import { emptied, isBlankPane, onePane, type LayoutAccess } from './layoutAccess';
import type { LayoutState } from './layoutState';

type ScreenActions = Pick<
  LayoutState,
  | 'openSessionEphemeral'
  | 'pinEphemeral'
  | 'addGroup'
  | 'openInNewGroup'
  | 'closeGroup'
  | 'renameGroup'
  | 'setActiveGroup'
>;

export function screenActions(access: LayoutAccess): ScreenActions {
  const { get, ids, commit, active, activeProject, replaceGroup, pin, newGroup } = access;
  return {
    openSessionEphemeral: (sessionId, projectId) => {
      const project = projectId ?? activeProject();
      if (sessionId !== '') {
        for (const group of get().groups) {
          const pane = leaves(group.tree).find((leaf) => leaf.sessionId === sessionId);
          if (!pane) continue;
          const zoomedLeafId = group.zoomedLeafId === pane.id ? pane.id : null;
          replaceGroup(
            group.id,
            { focusedLeafId: pane.id, zoomedLeafId },
            { activeGroupId: group.id },
          );
          return;
        }
      }
      const leaf = makeLeaf(ids, sessionId);
      const ephemeral = get().groups.find((group) => group.id === get().ephemeralGroupId);
      if (ephemeral) {
        const groups = get().groups.map((group) =>
          group.id === ephemeral.id
            ? { ...group, name: '', projectId: project, ...onePane(leaf) }
            : group,
        );
        commit({ groups, activeGroupId: ephemeral.id });
        return;
      }
      const group = newGroup(project, onePane(leaf));
      commit({
        groups: [...get().groups, group],
        activeGroupId: group.id,
        ephemeralGroupId: group.id,
      });
    },

    pinEphemeral: pin,

    addGroup: (content) => {
      const group = newGroup(
        activeProject(),
        content ? onePane(makeContentLeaf(ids, content)) : emptied,
      );
      commit({
        groups: [...get().groups, group],
        activeGroupId: group.id,
        ephemeralGroupId: null,
      });
      return group.id;
    },

    openInNewGroup: (sessionId, projectId) => {
      const project = projectId ?? activeProject();
      const mine = projectGroups(get().groups, project);
      if (sessionId === null) {
        const blank = mine.find((group) => group.tree?.kind === 'leaf' && isBlankPane(group.tree));
        if (blank?.tree) {
          replaceGroup(
            blank.id,
            { focusedLeafId: blank.tree.id, zoomedLeafId: null },
            { activeGroupId: blank.id, ephemeralGroupId: null },
          );
          return blank.tree.id;
        }
      }
      const leaf = makeLeaf(ids, sessionId);
      const current = active();
      const target =
        current && !current.tree && projectOf(current) === project
          ? current
          : mine.find((group) => !group.tree);
      if (target) {
        replaceGroup(target.id, onePane(leaf), {
          activeGroupId: target.id,
          ephemeralGroupId: null,
        });
      } else {
        const group = newGroup(project, onePane(leaf));
        commit({
          groups: [...get().groups, group],
          activeGroupId: group.id,
          ephemeralGroupId: null,
        });
      }
      return leaf.id;
    },

    closeGroup: (groupId) => {
      const { groups, activeGroupId, ephemeralGroupId } = get();
      const group = groups.find((entry) => entry.id === groupId);
      if (!group) return;
      const ephemeral = ephemeralGroupId === groupId ? null : ephemeralGroupId;
      const siblings = projectGroups(groups, projectOf(group));
      if (siblings.length <= 1) {
        replaceGroup(groupId, emptied, { ephemeralGroupId: ephemeral });
        return;
      }
      const position = siblings.findIndex((entry) => entry.id === groupId);
      const remaining = siblings.filter((entry) => entry.id !== groupId);
      const nextActive =
        activeGroupId === groupId
          ? (remaining[Math.min(position, remaining.length - 1)] as Group).id
          : activeGroupId;
      commit({
        groups: groups.filter((entry) => entry.id !== groupId),
        activeGroupId: nextActive,
        ephemeralGroupId: ephemeral,
      });
    },

    renameGroup: (groupId, name) => {
      if (!get().groups.some((group) => group.id === groupId)) return;
      const ephemeral = get().ephemeralGroupId === groupId ? null : get().ephemeralGroupId;
      replaceGroup(groupId, { name }, { ephemeralGroupId: ephemeral });
    },

    setActiveGroup: (groupId) => {
      if (get().groups.some((group) => group.id === groupId)) commit({ activeGroupId: groupId });
    },
  };
}
