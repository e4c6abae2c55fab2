// The application's own updates: when to look for one, its download and installation, and the
// restart into it, which never cuts an answer short.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorText } from '../bridge/channel';
import { runMode } from '../bridge/runMode';
import {
  applicationVersion,
  checkForUpdate,
  downloadUpdate,
  installUpdate,
  NOT_CONFIGURED,
  releaseUpdate,
  restartApplication,
  type DownloadEvent,
  type OfferedUpdate,
} from '../bridge/updater';
import { useSessionStore } from './session';

export type UpdateStatus =
  | 'idle'
  | 'checking'
  | 'available'
  | 'upToDate'
  | 'notConfigured'
  | 'error'
  | 'downloading'
  | 'installing';

export interface UpdateState {
  status: UpdateStatus;
  currentVersion: string | null;
  available: { version: string } | null;
  progress: number | null;
  error: string | null;
  installError: string | null;
  lastCheckedAt: number | null;
  dismissedVersion: string | null;
  check: (options?: { manual?: boolean }) => Promise<void>;
  install: () => Promise<void>;
  dismiss: () => void;
  loadVersion: () => Promise<void>;
}

export interface UpdaterDeps {
  desktop: boolean;
  check: () => Promise<OfferedUpdate | null | typeof NOT_CONFIGURED>;
  download: (rid: number, onEvent: (event: DownloadEvent) => void) => Promise<void>;
  install: (rid: number) => Promise<void>;
  release: (rid: number) => Promise<unknown>;
  restart: () => Promise<unknown>;
  version: () => Promise<string>;
  /** Whether any conversation's turn is running now. */
  anyRunning: () => boolean;
  /** Settles the next time no conversation's turn runs (at once when none does). */
  whenIdle: () => Promise<void>;
  now: () => number;
}

export const FIRST_CHECK_MS = 5_000;
export const CHECK_EVERY_MS = 6 * 60 * 60 * 1000;

const busy = (status: UpdateStatus) => status === 'downloading' || status === 'installing';

export function createUpdateStore(deps: UpdaterDeps): UseBoundStore<StoreApi<UpdateState>> {
  // The plug-in's handle of the offered update; released whenever another takes its place.
  let held: OfferedUpdate | null = null;

  const hold = (next: OfferedUpdate | null) => {
    if (held && held.rid !== next?.rid) deps.release(held.rid).catch(() => undefined);
    held = next;
  };

  return create<UpdateState>()((set, get) => {
    const loadVersion = async () => {
      if (get().currentVersion !== null || !deps.desktop) return;
      try {
        set({ currentVersion: await deps.version() });
      } catch {
        // Stays unknown.
      }
    };

    return {
      status: 'idle',
      currentVersion: null,
      available: null,
      progress: null,
      error: null,
      installError: null,
      lastCheckedAt: null,
      dismissedVersion: null,
      loadVersion,

      check: async ({ manual = false } = {}) => {
        const { status } = get();
        if (!deps.desktop || status === 'checking' || status === 'notConfigured' || busy(status))
          return;
        set({ status: 'checking', error: null });
        await loadVersion();
        try {
          const answer = await deps.check();
          if (answer === NOT_CONFIGURED) {
            set({ status: 'notConfigured' });
            return;
          }
          const offered = answer;
          hold(offered);
          set({
            status: offered ? 'available' : 'upToDate',
            available: offered ? { version: offered.version } : null,
            lastCheckedAt: deps.now(),
          });
        } catch (error) {
          set({
            status: held ? 'available' : 'error',
            error: errorText(error),
            ...(manual ? { lastCheckedAt: deps.now() } : {}),
          });
        }
      },

      install: async () => {
        const update = held;
        if (!update || busy(get().status) || deps.anyRunning()) return;
        set({ status: 'downloading', progress: null, installError: null });
        try {
          let expected = 0;
          let received = 0;
          await deps.download(update.rid, (event) => {
            if (event.event === 'Started') {
              expected = event.data?.contentLength ?? 0;
            } else if (event.event === 'Progress') {
              received += event.data?.chunkLength ?? 0;
            } else {
              return;
            }
            set({ progress: expected > 0 ? Math.min(1, received / expected) : null });
          });
          set({ status: 'installing', progress: 1 });
          await deps.install(update.rid);
          // A turn may have started while the update came down: the restart waits for every
          // conversation to finish, and looks again right before it goes.
          while (deps.anyRunning()) await deps.whenIdle();
          await deps.restart();
        } catch (error) {
          set({ status: 'available', installError: errorText(error), progress: null });
        }
      },

      dismiss: () => set({ dismissedVersion: get().available?.version ?? null }),
    };
  });
}

/** Whether any entry of the running sessions is set. */
export const someRunning = (state: { runningSessions: Record<string, boolean> }) =>
  Object.values(state.runningSessions).some(Boolean);

const anySessionRunning = () => someRunning(useSessionStore.getState());

function whenNoSessionRuns(): Promise<void> {
  return new Promise((resolve) => {
    if (!anySessionRunning()) {
      resolve();
      return;
    }
    const stop = useSessionStore.subscribe(() => {
      if (anySessionRunning()) return;
      stop();
      resolve();
    });
  });
}

export const useUpdateStore = createUpdateStore({
  desktop: runMode.desktopApp,
  check: checkForUpdate,
  download: downloadUpdate,
  install: async (rid) => void (await installUpdate(rid)),
  release: releaseUpdate,
  restart: restartApplication,
  version: applicationVersion,
  anyRunning: anySessionRunning,
  whenIdle: whenNoSessionRuns,
  now: () => Date.now(),
});

/** A first check shortly after now, then one every six hours counted from now. */
export function scheduleChecks(check: () => void): () => void {
  const first = setTimeout(check, FIRST_CHECK_MS);
  const repeat = setInterval(check, CHECK_EVERY_MS);
  return () => {
    clearTimeout(first);
    clearInterval(repeat);
  };
}

let scheduled = false;

/** Once per page, in the desktop application only. */
export function startUpdateSchedule(): void {
  if (scheduled || !runMode.desktopApp) return;
  scheduled = true;
  scheduleChecks(() => void useUpdateStore.getState().check());
}
