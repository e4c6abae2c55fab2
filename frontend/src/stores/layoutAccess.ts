// What every change of the screens is made of: saving, committing the whole data set with its
// mirrors, and finding the active screen and the screen of a pane.
import type { StoreApi } from 'zustand';
import { projectOf, type Group } from '../core/layoutGroups';
import {
  findLeaf,
  insertLeaf,
  leaves,
  type Edge,
  type IdSource,
  type LeafNode,
} from '../core/layoutTree';
import { pruneTerminals } from '../terminal/registry';
import { STORAGE_KEYS, writeKey, type KeyValueStorage } from '../core/storageKeys';
import type { LayoutState } from './layoutState';

export type Data = Pick<LayoutState, 'groups' | 'activeGroupId' | 'ephemeralGroupId'>;

export const onePane = (leaf: LeafNode) => ({
  tree: leaf,
  focusedLeafId: leaf.id,
  zoomedLeafId: null,
});
export const emptied = { tree: null, focusedLeafId: null, zoomedLeafId: null };
export const isBlankPane = (leaf: LeafNode) => !leaf.sessionId && !leaf.content && !leaf.artifact;

export function mirrors(groups: Group[], activeGroupId: string) {
  const active = groups.find((group) => group.id === activeGroupId);
  return {
    tree: active?.tree ?? null,
    focusedLeafId: active?.focusedLeafId ?? null,
    zoomedLeafId: active?.zoomedLeafId ?? null,
  };
}

export const allPaneIds = (groups: Group[]) =>
  groups.flatMap((group) => leaves(group.tree).map((leaf) => leaf.id));

export type LayoutAccess = ReturnType<typeof createLayoutAccess>;

export function createLayoutAccess(
  set: StoreApi<LayoutState>['setState'],
  get: StoreApi<LayoutState>['getState'],
  storage: KeyValueStorage | undefined,
  ids: IdSource,
) {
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
      groups: get().groups.map((group) => (group.id === groupId ? { ...group, ...change } : group)),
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
    get,
    set,
    ids,
    commit,
    active,
    activeProject,
    replaceGroup,
    changeActive,
    pin,
    newGroup,
    placeBesideFocus,
    groupOfLeaf,
  };
}
