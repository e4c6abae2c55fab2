// The screens of the work area: per project, each a tree of split panes, with the active screen's
// tree, focus and zoom mirrored at the top level for the views. Every change is saved at once.
import { create } from 'zustand';
import {
  projectOf,
  readLastScreens,
  readStoredLayout,
  sessionFromAddress,
  type Group,
} from '../core/layoutGroups';
import { IdSource, makeLeaf } from '../core/layoutTree';
import { pruneTerminalEnv } from '../terminal/registry';
import {
  pageStorage,
  readKey,
  STORAGE_KEYS,
  writeKey,
  type KeyValueStorage,
} from '../core/storageKeys';
import { allPaneIds, createLayoutAccess, mirrors, onePane, type Data } from './layoutAccess';
import type { LayoutState } from './layoutState';
import { paneEdits } from './paneEdits';
import { paneMoving } from './paneMoving';
import { panePlacement } from './panePlacement';
import { projectScreens } from './projectScreens';
import { screenActions } from './screenActions';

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
    const access = createLayoutAccess(set, get, storage, ids);
    return {
      ...initial,
      ...mirrors(initial.groups, initial.activeGroupId),
      ...screenActions(access),
      ...projectScreens(access, lastScreens),
      ...panePlacement(access),
      ...paneMoving(access),
      ...paneEdits(access),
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
