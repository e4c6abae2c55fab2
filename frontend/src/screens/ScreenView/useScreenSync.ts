// Keeps the address, the focused pane and the session store in step while the screens show.
import { useEffect, useRef } from 'react';
import { useLocation, useNavigate, useParams } from 'react-router';
import { findLeaf, leaves } from '../../core/layoutTree';
import { inferGroupProject } from '../../core/layoutGroups';
import { routeStep } from '../../core/screenView';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';

export const RECONCILE_RUNNING_MS = 15000;
/** The length of the agent server's session list when it may have left some out. */
const LISTED_SESSIONS = 200;

const layout = useLayoutStore.getState;
const store = useSessionStore.getState;

/** The address names a conversation: show it in a pane of this screen, or of another one. */
function useRouteToFocus(sessionId: string | undefined) {
  useEffect(() => {
    if (!sessionId) return;
    const { groups, activeGroupId } = layout();
    const step = routeStep(groups, activeGroupId, sessionId);
    switch (step.kind) {
      case 'focus':
        layout().focusLeaf(step.leafId);
        return;
      case 'switch':
        layout().setActiveGroup(step.groupId);
        layout().focusLeaf(step.leafId);
        return;
      case 'reset':
        layout().reset(sessionId);
        return;
      case 'bind':
        layout().bindSession(step.leafId, sessionId);
        return;
      default:
    }
  }, [sessionId]);
}

/** The focused pane's conversation becomes the address. */
function useFocusToRoute(focusedSession: string | null, routeSession: string | undefined) {
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const previous = useRef(focusedSession);
  useEffect(() => {
    // At the first showing the address wins: it may name a conversation the panes will show.
    if (previous.current === focusedSession) return;
    previous.current = focusedSession;
    if (!focusedSession || focusedSession === routeSession) return;
    const target = `/live/${encodeURIComponent(focusedSession)}`;
    if (pathname !== target) void navigate(target);
  }, [focusedSession, routeSession, pathname, navigate]);
}

export function useScreenSync() {
  const { sessionId } = useParams();
  const tree = useLayoutStore((state) => state.tree);
  const focusedLeafId = useLayoutStore((state) => state.focusedLeafId);
  const focused = findLeaf(tree, focusedLeafId ?? '');
  const focusedSession = focused && !focused.content ? focused.sessionId : null;
  const shownKey = leaves(tree)
    .filter((leaf) => !leaf.content && leaf.sessionId && leaf.sessionId !== focusedSession)
    .map((leaf) => leaf.sessionId)
    .join('\n');
  const ready = useSessionStore((state) => state.status === 'ready' && !state.modelSwitching);
  const anyRunning = useSessionStore((state) => Object.keys(state.runningSessions).length > 0);
  const sessions = useSessionStore((state) => state.sessions);
  const sessionParents = useSessionStore((state) => state.sessionParents);
  const projects = useSessionStore((state) => state.projects);
  const projectsLoaded = useSessionStore((state) => state.projectsLoaded);
  const groups = useLayoutStore((state) => state.groups);

  useRouteToFocus(sessionId);
  useFocusToRoute(focusedSession, sessionId);

  useEffect(() => {
    if (!ready) return;
    for (const id of shownKey ? shownKey.split('\n') : []) void store().loadHistory(id);
    if (focusedSession) {
      if (store().currentId !== focusedSession) void store().openSession(focusedSession);
    } else if (store().currentId !== null) {
      store().resetDraftView();
    }
  }, [ready, shownKey, focusedSession]);

  useEffect(() => {
    if (!anyRunning) return;
    const timer = setInterval(() => void store().reconcileRunning(), RECONCILE_RUNNING_MS);
    return () => clearInterval(timer);
  }, [anyRunning]);

  // Panes of deleted conversations go. Sub-agents are not listed, a conversation created this
  // moment may not be listed yet, and a full page of the list may leave older ones out.
  useEffect(() => {
    if (sessions.length === 0 || sessions.length >= LISTED_SESSIONS) return;
    layout().pruneSessions(
      new Set([
        ...sessions.map((session) => session.id),
        ...Object.keys(sessionParents),
        ...Object.keys(store().threads),
      ]),
    );
  }, [sessions, sessionParents]);

  const reconciled = useRef(false);
  useEffect(() => {
    if (!projectsLoaded) return;
    const directory = (id: string) => sessions.find((session) => session.id === id)?.directory;
    const first = !reconciled.current;
    reconciled.current = true;
    layout().reconcileProjects(
      new Set(projects.map((project) => project.id)),
      (group) => inferGroupProject(group, projects, directory),
      first,
    );
  }, [projectsLoaded, projects, sessions, groups]);
}
