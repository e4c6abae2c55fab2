// The screen view's rules: which screens stay mounted while hidden (so that a screen visited again
// keeps its terminals, scroll positions and editors), how a divider drag shares a split, and how
// an address reaches the panes.
import { findLeaf, leaves, MIN_SIZE } from './layoutTree';
import type { Group } from './layoutGroups';

export const RECENT_SCREENS = 10;
export const LAID_OUT_SCREENS = 5;

export type ScreenPresence = 'visible' | 'laid-out' | 'hidden';

/** A pane's zoom: its own when set, else smaller as more panes share the screen. */
export function paneZoom(own: number | undefined, panes: number): number {
  if (own !== undefined) return own;
  return panes <= 1 ? 1 : panes === 2 ? 0.9 : 0.75;
}

/**
 * The shares of a split's children while the divider before child `index` is dragged to the
 * fraction `at` of the split: only the two neighbours change, neither below MIN_SIZE.
 */
export function dragDivider(sizes: readonly number[], index: number, at: number): number[] {
  const before = sizes.slice(0, index - 1).reduce((total, size) => total + size, 0);
  const pair = (sizes[index - 1] ?? 0) + (sizes[index] ?? 0);
  const share = Math.min(pair - MIN_SIZE, Math.max(MIN_SIZE, at - before));
  return sizes.map((size, i) => (i === index - 1 ? share : i === index ? pair - share : size));
}

/**
 * The mounted screens in the order given by the active one and the recent list: the active one
 * visible, the first LAID_OUT_SCREENS of the rest laid out while hidden, the others hidden.
 */
export function mountedScreens(
  groups: readonly Group[],
  activeId: string,
  recent: readonly string[],
): { group: Group; presence: ScreenPresence }[] {
  const byId = new Map(groups.map((group) => [group.id, group]));
  const ids = [...new Set([activeId, ...recent])].filter((id) => byId.has(id));
  return ids.slice(0, RECENT_SCREENS).map((id, index) => ({
    group: byId.get(id)!,
    presence:
      index === 0 && id === activeId
        ? 'visible'
        : index <= LAID_OUT_SCREENS
          ? 'laid-out'
          : 'hidden',
  }));
}

export type RouteStep =
  | { kind: 'none' }
  | { kind: 'focus'; leafId: string }
  | { kind: 'switch'; groupId: string; leafId: string }
  | { kind: 'reset' }
  | { kind: 'bind'; leafId: string };

/** What makes the screens show the conversation the address names. */
export function routeStep(
  groups: readonly Group[],
  activeId: string,
  sessionId: string,
): RouteStep {
  const active = groups.find((group) => group.id === activeId);
  const focused = active?.focusedLeafId ? findLeaf(active.tree, active.focusedLeafId) : undefined;
  if (focused?.sessionId === sessionId && !focused.content) return { kind: 'none' };
  const showing = (group: Group | undefined) =>
    leaves(group?.tree ?? null).find((leaf) => leaf.sessionId === sessionId && !leaf.content);
  const here = showing(active);
  if (here) return { kind: 'focus', leafId: here.id };
  for (const group of groups) {
    if (group.id === activeId) continue;
    const there = showing(group);
    if (there) return { kind: 'switch', groupId: group.id, leafId: there.id };
  }
  if (!active?.tree || !focused) return { kind: 'reset' };
  return { kind: 'bind', leafId: focused.id };
}
