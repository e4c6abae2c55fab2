// What a drop of a dragged conversation or pane does, decided apart from the pointer handling.
import { findLeaf, leaves, type Edge, type LayoutNode } from './layoutTree';

export type DropSource =
  | { kind: 'session'; sessionId: string }
  | { kind: 'pane'; leafId: string; sessionId: string | null };

export type DropAt = { leafId: string; edge: Edge } | { groupTab: string } | { empty: true };

export type DropAction =
  | { kind: 'dockSession'; targetId: string; edge: Edge; sessionId: string }
  | { kind: 'moveLeaf'; leafId: string; targetId: string; edge: Edge }
  | { kind: 'moveLeafToActiveGroup'; leafId: string; targetId: string; edge: Edge };

export function dropAction(
  source: DropSource,
  target: DropAt | null,
  activeTree: LayoutNode | null,
): DropAction | null {
  if (!target || 'groupTab' in target) return null;
  if ('empty' in target) {
    if (source.kind === 'session') {
      return { kind: 'dockSession', targetId: '', edge: 'right', sessionId: source.sessionId };
    }
    return { kind: 'moveLeafToActiveGroup', leafId: source.leafId, targetId: '', edge: 'right' };
  }
  const { leafId: targetId, edge } = target;
  if (source.kind === 'pane') {
    if (source.leafId === targetId) return null;
    const kind = findLeaf(activeTree, source.leafId) ? 'moveLeaf' : 'moveLeafToActiveGroup';
    return { kind, leafId: source.leafId, targetId, edge };
  }
  const shown = leaves(activeTree).find((leaf) => leaf.sessionId === source.sessionId);
  if (shown) {
    if (shown.id === targetId) return null;
    return { kind: 'moveLeaf', leafId: shown.id, targetId, edge };
  }
  return { kind: 'dockSession', targetId, edge, sessionId: source.sessionId };
}
