// The watchers beside every conversation of the session store: the stall guard, the turn
// notifications, the automatic sync pass and the background review after each turn.
import { createStallGuard } from '../agent/stallGuard';
import { subscribeSessionEvents } from '../agent/sessionEvents';
import { appendBlock, withoutBlocks, type Thread } from '../agent/threadBlocks';
import { createTurnNotifier, type NotificationPermissionState } from '../agent/turnNotifier';
import { errorText } from '../bridge/channel';
import {
  logDebug,
  syncCheckDir,
  syncExportSession,
  syncImportSession,
  syncListMirror,
} from '../bridge/commands';
import { runMode } from '../bridge/runMode';
import { notificationPermissionGranted } from '../bridge/shell';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../core/storageKeys';
import { i18n } from '../i18n';
import { useBackgroundReviewStore } from './backgroundReviews';
import { backgroundReviewer, useSessionStore } from './session';
import { createSessionSync, type SyncResult } from './sessionSync';
import { showSuccessToast } from './toasts';

const store = useSessionStore.getState;

function changeThread(sessionId: string, change: (thread: Thread) => Thread): void {
  const threads = store().threads;
  const thread = threads[sessionId];
  if (!thread) return;
  const changed = change(thread);
  if (changed !== thread)
    useSessionStore.setState({ threads: { ...threads, [sessionId]: changed } });
}

const isStall = (key?: string) => (block: Thread['blocks'][number]) =>
  block.kind === 'status-line' &&
  block.stall !== undefined &&
  (key === undefined || block.stall.key === key);

const title = (sessionId: string) =>
  store().sessions.find((session) => session.id === sessionId)?.title;

function pagePermission(): NotificationPermissionState | null {
  return typeof Notification === 'undefined' ? null : Notification.permission;
}

function removeFlag(key: string): void {
  try {
    (pageStorage() as Storage | undefined)?.removeItem(key);
  } catch {
    // Storage refused: the switch stays as it was for this page.
  }
}

export const turnNotifyOn = () => readKey(pageStorage(), STORAGE_KEYS.turnNotify) === '1';

export function setTurnNotify(on: boolean): void {
  if (on) writeKey(pageStorage(), STORAGE_KEYS.turnNotify, '1');
  else removeFlag(STORAGE_KEYS.turnNotify);
}

export const stallGuard = createStallGuard({
  now: () => Date.now(),
  load: () => readKey(pageStorage(), STORAGE_KEYS.stallGuard),
  save: (text) => writeKey(pageStorage(), STORAGE_KEYS.stallGuard, text),
  startTimer: (tick, ms) => {
    const timer = setInterval(tick, ms);
    return () => clearInterval(timer);
  },
  defer: (run) => queueMicrotask(run),
  addLine: (sessionId, key, text) =>
    changeThread(sessionId, (thread) =>
      appendBlock(thread, { kind: 'status-line', text, tone: 'error', stall: { key } }),
    ),
  removeLines: (sessionId, key) =>
    changeThread(sessionId, (thread) => withoutBlocks(thread, isStall(key))),
  removeAllLines: () => {
    for (const sessionId of Object.keys(store().threads))
      changeThread(sessionId, (thread) => withoutBlocks(thread, isStall()));
  },
  notify: (heading, body) => {
    if (runMode.desktopApp) void turnNotifier.notify(heading, body);
  },
  sessionTitle: title,
  interrupt: (sessionId) => void store().interrupt(sessionId),
  log: (line) => void logDebug(line),
  texts: () => ({
    silence: (minutes) => i18n.t('session:watchers.stall.silence', { minutes }),
    repeat: (count) => i18n.t('session:watchers.stall.repeat', { count }),
    silenceTitle: i18n.t('session:watchers.stall.silenceTitle'),
    repeatTitle: i18n.t('session:watchers.stall.repeatTitle'),
  }),
});

export const turnNotifier = createTurnNotifier({
  desktop: runMode.desktopApp,
  turnNotifyOn,
  permission: pagePermission,
  pluginGranted: notificationPermissionGranted,
  requestPermission: async () => Notification.requestPermission(),
  show: (heading, body) => void new Notification(heading, { body }),
  reviewBusy: (sessionId) => sessionId in useBackgroundReviewStore.getState().reviews,
  hasParent: (sessionId) => sessionId in store().sessionParents,
  sessionTitle: title,
  texts: () => ({
    permissionTitle: i18n.t('session:watchers.notify.permission'),
    outcome: {
      interrupted: i18n.t('session:watchers.notify.interrupted'),
      failed: i18n.t('session:watchers.notify.failed'),
      complete: i18n.t('session:watchers.notify.complete'),
    },
  }),
});

export const sessionSync = createSessionSync({
  desktop: runMode.desktopApp,
  storage: pageStorage(),
  backend: {
    checkDir: syncCheckDir,
    listMirror: syncListMirror,
    exportSession: syncExportSession,
    importSession: syncImportSession,
  },
  now: () => Date.now(),
  errorText,
});

const listedConversations = () =>
  store().sessions.map((session) => ({
    id: session.id,
    ...(session.updated !== undefined ? { updated: session.updated } : {}),
  }));

/** Imported conversations join the list; copies kept beside changed ones are named. */
function afterSync(result: SyncResult | null): void {
  if (!result) return;
  if (result.imported > 0) void store().refreshSessions();
  if (result.keptBoth.length === 0) return;
  const names = result.keptBoth.map((id) => title(id) || id).join(', ');
  showSuccessToast(
    i18n.t('session:watchers.sync.keptBoth', { count: result.keptBoth.length, names }),
  );
}

/** Runs a sync pass now, as "Sync now" does. */
export async function syncNow(): Promise<SyncResult | null> {
  const result = await sessionSync.runSync(listedConversations());
  afterSync(result);
  return result;
}

function turnEnded(sessionId: string, interrupted: boolean, finished: boolean): void {
  sessionSync.scheduleSync(listedConversations, afterSync);
  turnNotifier.turnEnded(sessionId, interrupted);
  stallGuard.turnEnd(sessionId);
  backgroundReviewer().turnEnded(sessionId, finished);
}

/** Starts the watchers; answers how to stop them. */
export function startTurnWatchers(): () => void {
  let running = store().runningSessions;
  const stopStore = useSessionStore.subscribe((state) => {
    if (state.runningSessions === running) return;
    const before = running;
    running = state.runningSessions;
    for (const sessionId of Object.keys(running)) {
      if (sessionId in before) continue;
      stallGuard.turnStart(sessionId);
      turnNotifier.turnSent(sessionId);
    }
  });
  const stopEvents = subscribeSessionEvents(({ event, interrupted }) => {
    const { sessionId } = event;
    if (sessionId === '') return;
    if (!backgroundReviewer().isRunningReview(sessionId))
      stallGuard.update(event, sessionId in store().runningSessions);
    switch (event.type) {
      case 'permission.asked':
        turnNotifier.permissionAsked(event.requestId, event.action, event.resources);
        return;
      case 'error':
        turnNotifier.errorSeen(sessionId);
        turnEnded(sessionId, interrupted, false);
        return;
      case 'session.idle':
        turnEnded(sessionId, interrupted, !interrupted);
        return;
      default:
    }
  });
  return () => {
    stopStore();
    stopEvents();
    stallGuard.dispose();
  };
}
