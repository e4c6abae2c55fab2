// Screens: opening a conversation on one, adding, closing, renaming and switching them, and the
// project each belongs to.
import { DEFAULT_PROJECT, projectGroups, projectOf, type Group } from '../core/layoutGroups';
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
  | 'setActiveProject'
  | 'reconcileProjects'
  | 'releaseProject'
>;

export function screenActions(
  access: LayoutAccess,
  lastScreens: Record<string, string>,
): ScreenActions {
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

    setActiveProject: (projectId) => {
      if (activeProject() === projectId) return;
      const mine = projectGroups(get().groups, projectId);
      const remembered = mine.find((group) => group.id === lastScreens[projectId]);
      const chosen = remembered ?? mine[0];
      if (chosen) {
        commit({ activeGroupId: chosen.id });
        return;
      }
      const group = newGroup(projectId);
      commit({ groups: [...get().groups, group], activeGroupId: group.id });
    },

    reconcileProjects: (known, infer, strict) => {
      let changed = false;
      const groups = get().groups.map((group) => {
        const stale =
          group.projectId === undefined ||
          (strict && group.projectId !== DEFAULT_PROJECT && !known.has(group.projectId));
        if (!stale) return group;
        const inferred = infer(group);
        const projectId = known.has(inferred) ? inferred : DEFAULT_PROJECT;
        if (group.projectId === projectId) return group;
        changed = true;
        return { ...group, projectId };
      });
      if (changed) commit({ groups });
    },

    releaseProject: (projectId) => {
      if (projectId === DEFAULT_PROJECT) return;
      if (!get().groups.some((group) => group.projectId === projectId)) return;
      commit({
        groups: get().groups.map((group) =>
          group.projectId === projectId ? { ...group, projectId: DEFAULT_PROJECT } : group,
        ),
      });
    },
  };
}
