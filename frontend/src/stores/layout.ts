// The screens of the work area: per project, each a tree of split panes, with the active screen's
// tree, focus and zoom mirrored at the top level for the views. Every change is saved at once.
import { create } from 'zustand';
import {
  DEFAULT_PROJECT,
  projectGroups,
  projectOf,
  readLastScreens,
  readStoredLayout,
  sessionFromAddress,
  type Group,
} from '../core/layoutGroups';
import {
  adjacentLeafId,
  findLeaf,
  IdSource,
  insertLeaf,
  isDockedOn,
  leaves,
  makeArtifactLeaf,
  makeContentLeaf,
  makeLeaf,
  removeLeaf,
  setLeafSession,
  setSplitSizes as setTreeSplitSizes,
  updateLeaf,
  type ArtifactRef,
  type Edge,
  type LayoutNode,
  type LeafNode,
  type PaneContent,
  type SplitDir,
  type TerminalAgent,
} from '../core/layoutTree';
import { pruneTerminalEnv, pruneTerminals } from '../terminal/registry';
import {
  pageStorage,
  readKey,
  STORAGE_KEYS,
  writeKey,
  type KeyValueStorage,
} from '../core/storageKeys';

export type ArtifactTarget = 'current-screen' | 'new-screen' | 'new-session';

export interface LayoutState {
  groups: Group[];
  activeGroupId: string;
  tree: LayoutNode | null;
  focusedLeafId: string | null;
  zoomedLeafId: string | null;
  ephemeralGroupId: string | null;

  openSessionEphemeral: (sessionId: string, projectId?: string) => void;
  pinEphemeral: () => void;
  addGroup: (content?: PaneContent) => string;
  openInNewGroup: (sessionId: string | null, projectId?: string) => string;
  closeGroup: (groupId: string) => void;
  renameGroup: (groupId: string, name: string) => void;
  setActiveGroup: (groupId: string) => void;
  setActiveProject: (projectId: string) => void;
  reconcileProjects: (known: Set<string>, infer: (group: Group) => string, strict: boolean) => void;
  releaseProject: (projectId: string) => void;
  recordTerminal: (
    leafId: string,
    probe: { cwd?: string; agent?: Omit<TerminalAgent, 'running'> },
  ) => void;
  split: (dir: SplitDir, sessionId: string | null) => string | null;
  showDocumentPane: (content: PaneContent) => string;
  renamePane: (leafId: string, name: string) => void;
  openContentPane: (content: PaneContent, dir?: SplitDir) => string;
  dockSession: (targetId: string, edge: Edge, sessionId: string | null) => string | null;
  presentArtifact: (
    sessionId: string,
    artifact: ArtifactRef,
    placement?: 'right' | 'bottom',
    target?: ArtifactTarget,
  ) => string | null;
  moveLeaf: (leafId: string, targetId: string, edge: Edge) => void;
  moveLeafToActiveGroup: (leafId: string, targetId: string, edge: Edge) => void;
  closeFocused: () => void;
  closePane: (leafId: string) => void;
  focusLeaf: (leafId: string) => void;
  focusAdjacent: (dir: 'prev' | 'next') => void;
  setSplitSizes: (splitId: string, sizes: number[]) => void;
  bindSession: (leafId: string, sessionId: string | null) => void;
  setLeafZoom: (leafId: string, zoom: number) => void;
  toggleZoom: (leafId?: string) => void;
  reset: (sessionId: string | null) => void;
  pruneSessions: (known: Set<string>) => void;
}

type Data = Pick<LayoutState, 'groups' | 'activeGroupId' | 'ephemeralGroupId'>;

const onePane = (leaf: LeafNode) => ({ tree: leaf, focusedLeafId: leaf.id, zoomedLeafId: null });
const emptied = { tree: null, focusedLeafId: null, zoomedLeafId: null };
const isBlankPane = (leaf: LeafNode) => !leaf.sessionId && !leaf.content && !leaf.artifact;

function mirrors(groups: Group[], activeGroupId: string) {
  const active = groups.find((group) => group.id === activeGroupId);
  return {
    tree: active?.tree ?? null,
    focusedLeafId: active?.focusedLeafId ?? null,
    zoomedLeafId: active?.zoomedLeafId ?? null,
  };
}

const allPaneIds = (groups: Group[]) =>
  groups.flatMap((group) => leaves(group.tree).map((leaf) => leaf.id));

export interface LayoutStoreOptions {
  storage?: KeyValueStorage;
  /** The page's address at load: "/live/<id>" names the conversation of a fresh layout. */
  pathname?: string;
}

export function createLayoutStore(options: LayoutStoreOptions = {}) {
  const storage = options.storage ?? pageStorage();
  const ids = new IdSource();
  const lastScreens = readLastScreens(readKey(storage, STORAGE_KEYS.lastScreenByProject));

  const stored = readStoredLayout(readKey(storage, STORAGE_KEYS.layout), ids);
  const initial: Data = stored
    ? { groups: stored.groups, activeGroupId: stored.activeGroupId, ephemeralGroupId: null }
    : (() => {
        const leaf = makeLeaf(ids, sessionFromAddress(options.pathname ?? ''));
        const group: Group = { id: ids.nextGroupId(), name: '', ...onePane(leaf) };
        return { groups: [group], activeGroupId: group.id, ephemeralGroupId: null };
      })();

  pruneTerminalEnv(allPaneIds(initial.groups));

  const store = create<LayoutState>()((set, get) => {
    const save = (groups: Group[], activeGroupId: string) => {
      writeKey(storage, STORAGE_KEYS.layout, JSON.stringify({ groups, activeGroupId }));
      // A terminal whose pane left every screen ends here.
      pruneTerminals(allPaneIds(groups));
    };

    /** Replaces the whole data set in one step, saves it and refreshes the mirrors. */
    const commit = (data: Partial<Data>, options: { save?: boolean } = {}) => {
      const current = get();
      const next: Data = {
        groups: data.groups ?? current.groups,
        activeGroupId: data.activeGroupId ?? current.activeGroupId,
        ephemeralGroupId:
          data.ephemeralGroupId !== undefined ? data.ephemeralGroupId : current.ephemeralGroupId,
      };
      set({ ...next, ...mirrors(next.groups, next.activeGroupId) });
      if (options.save !== false) save(next.groups, next.activeGroupId);
    };

    const active = () => get().groups.find((group) => group.id === get().activeGroupId);
    const activeProject = () => projectOf(active());

    const replaceGroup = (groupId: string, change: Partial<Group>, data: Partial<Data> = {}) =>
      commit({
        ...data,
        groups: get().groups.map((group) =>
          group.id === groupId ? { ...group, ...change } : group,
        ),
      });

    const changeActive = (change: Partial<Group>, data: Partial<Data> = {}) =>
      replaceGroup(get().activeGroupId, change, data);

    const pin = () => set({ ephemeralGroupId: null });

    const newGroup = (projectId: string, content: Partial<Group> = emptied): Group => {
      return { id: ids.nextGroupId(), name: '', projectId, ...emptied, ...content };
    };

    /** Puts a new pane at the edge of the focused pane, or as the whole tree of an empty screen. */
    const placeBesideFocus = (leaf: LeafNode, edge: Edge) => {
      const group = active();
      if (!group) return;
      const { tree, focusedLeafId } = group;
      const placed =
        tree && focusedLeafId && findLeaf(tree, focusedLeafId)
          ? insertLeaf(ids, tree, focusedLeafId, edge, leaf)
          : leaf;
      changeActive({ tree: placed, focusedLeafId: leaf.id, zoomedLeafId: null });
    };

    const groupOfLeaf = (leafId: string) =>
      get().groups.find((group) => findLeaf(group.tree, leafId));

    return {
      ...initial,
      ...mirrors(initial.groups, initial.activeGroupId),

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
          const blank = mine.find(
            (group) => group.tree?.kind === 'leaf' && isBlankPane(group.tree),
          );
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
          (!placement ||
            existing.id === anchor.id ||
            isDockedOn(tree, anchor.id, existing.id, side))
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
  });

  // Remembers the last screen of each project, for coming back to it.
  store.subscribe((state) => {
    const group = state.groups.find((entry) => entry.id === state.activeGroupId);
    if (!group) return;
    const project = projectOf(group);
    if (lastScreens[project] === group.id) return;
    lastScreens[project] = group.id;
    writeKey(storage, STORAGE_KEYS.lastScreenByProject, JSON.stringify(lastScreens));
  });

  return store;
}

export type LayoutStore = ReturnType<typeof createLayoutStore>;

export const useLayoutStore = createLayoutStore({
  pathname: typeof window === 'undefined' ? '' : window.location.pathname,
});

export const selectActiveProjectId = (state: LayoutState) =>
  projectOf(state.groups.find((group) => group.id === state.activeGroupId));

// End-to-end tests drive the real window through WebDriver and reach the screens' store; a window
// that no automation controls never exposes it.
if (typeof navigator !== 'undefined' && navigator.webdriver)
  Object.assign(window, { __tamsuLayoutStore: useLayoutStore });
