// The project each screen belongs to: switching projects, and screens whose project is gone.
import { DEFAULT_PROJECT, projectGroups } from '../core/layoutGroups';
import type { LayoutAccess } from './layoutAccess';
import type { LayoutState } from './layoutState';

type ProjectScreens = Pick<
  LayoutState,
  'setActiveProject' | 'reconcileProjects' | 'releaseProject'
>;

export function projectScreens(
  access: LayoutAccess,
  lastScreens: Record<string, string>,
): ProjectScreens {
  const { get, commit, activeProject, newGroup } = access;
  return {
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
