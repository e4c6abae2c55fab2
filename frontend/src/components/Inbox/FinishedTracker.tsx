import { useEffect, useRef } from 'react';
import { useLocation } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { newlyFinished, parentMap, type ParentMap } from '../../core/inbox';
import { findLeaf, leaves, type LeafNode } from '../../core/layoutTree';
import { useInboxStore } from '../../stores/inbox';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';

export function knownParents(): ParentMap {
  const state = useSessionStore.getState();
  return parentMap(state.sessions, state.sessionParents);
}

/** The conversations the user can see right now. */
function visibleSessions(pathname: string, narrow: boolean): string[] {
  if (document.visibilityState === 'hidden' || !pathname.startsWith('/live')) return [];
  const layout = useLayoutStore.getState();
  if (!layout.tree) return [];
  const single = narrow || runMode.browserMode;
  const focused = layout.focusedLeafId ? findLeaf(layout.tree, layout.focusedLeafId) : undefined;
  if (single && !focused) return [];
  let panes: LeafNode[];
  if (single) panes = [focused!];
  else if (layout.zoomedLeafId)
    panes = [findLeaf(layout.tree, layout.zoomedLeafId)].filter((leaf) => !!leaf);
  else panes = leaves(layout.tree);
  const current = useSessionStore.getState().currentId;
  const ids: string[] = [];
  for (const pane of panes) {
    if (pane.content || pane.artifact) continue;
    if (pane.sessionId) ids.push(pane.sessionId);
    else if (pane.id === layout.focusedLeafId && current) ids.push(current);
  }
  return ids;
}

/** Puts conversations that finish out of sight into the inbox, and takes seen ones out. */
export function FinishedTracker({ narrow }: { narrow: boolean }) {
  const { pathname } = useLocation();
  const where = useRef({ pathname, narrow });
  useEffect(() => {
    where.current = { pathname, narrow };
  });

  useEffect(() => {
    const markVisible = () =>
      useInboxStore
        .getState()
        .markRead(visibleSessions(where.current.pathname, where.current.narrow));
    markVisible();
    let running = useSessionStore.getState().runningSessions;
    let current = useSessionStore.getState().currentId;
    const stopSession = useSessionStore.subscribe((state) => {
      if (state.currentId !== current) {
        current = state.currentId;
        markVisible();
      }
      if (state.runningSessions === running) return;
      const finished = newlyFinished(running, state.runningSessions, knownParents());
      running = state.runningSessions;
      const visible = new Set(visibleSessions(where.current.pathname, where.current.narrow));
      useInboxStore.getState().addFinished(finished.filter((id) => !visible.has(id)));
    });
    const stopLayout = useLayoutStore.subscribe(markVisible);
    document.addEventListener('visibilitychange', markVisible);
    return () => {
      stopSession();
      stopLayout();
      document.removeEventListener('visibilitychange', markVisible);
    };
  }, []);

  useEffect(() => {
    useInboxStore.getState().markRead(visibleSessions(pathname, narrow));
  }, [pathname, narrow]);

  return null;
}
