// The ssh connections the back end holds open for the user's hosts, and the sign-in dialog that
// opens by itself when one of them waits for a password or a code.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import { errorText, listenEvent } from '../bridge/channel';
import {
  sshAnswer,
  sshConnect,
  sshDisconnect,
  sshSessions,
  sshSharingSupported,
} from '../bridge/commands';
import { runMode } from '../bridge/runMode';
import { nextGenerations, type Generations } from '../core/probeResults';

export type SshStatus = 'connecting' | 'prompt' | 'connected' | 'failed';

export interface SshSession {
  host: string;
  status: SshStatus;
  prompt: string | null;
  notice: string | null;
  error: string | null;
}

export interface SshState {
  sessions: Record<string, SshSession>;
  /** Per host, how often its connection came or went: what a probe's answer belongs to. */
  generations: Generations;
  sharingSupported: boolean | null;
  dialogHost: string | null;
  submitting: boolean;
  init: () => Promise<void>;
  connect: (host: string) => Promise<void>;
  answer: (text: string) => Promise<void>;
  cancel: () => void;
  dismiss: () => void;
  disconnect: (host: string) => Promise<void>;
}

export interface SshDeps {
  desktop: boolean;
  sharingSupported: () => Promise<boolean>;
  sessions: () => Promise<unknown[]>;
  connect: (host: string) => Promise<unknown>;
  answer: (host: string, secret: string) => Promise<unknown>;
  disconnect: (host: string) => Promise<unknown>;
  onState: (handler: (sessions: unknown) => void) => () => void;
}

const STATUSES: readonly string[] = ['connecting', 'prompt', 'connected', 'failed'];
const text = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

function readSessions(list: unknown): Record<string, SshSession> {
  const sessions: Record<string, SshSession> = {};
  if (!Array.isArray(list)) return sessions;
  for (const entry of list as Record<string, unknown>[]) {
    const host = text(entry?.host);
    if (!host) continue;
    const status = STATUSES.includes(String(entry.status))
      ? (entry.status as SshStatus)
      : 'connecting';
    sessions[host] = {
      host,
      status,
      prompt: text(entry.prompt),
      notice: text(entry.notice),
      error: text(entry.error),
    };
  }
  return sessions;
}

const connectedHosts = (sessions: Record<string, SshSession>) =>
  new Set(Object.values(sessions).flatMap((s) => (s.status === 'connected' ? [s.host] : [])));

const failed = (host: string, error: unknown): SshSession => ({
  host,
  status: 'failed',
  prompt: null,
  notice: null,
  error: errorText(error),
});

export function createSshStore(deps: SshDeps): UseBoundStore<StoreApi<SshState>> {
  let started = false;
  return create<SshState>()((set, get) => {
    // Every change of the sessions goes through here, so that no connection comes or goes
    // without its host's generation moving on.
    const withSessions = (sessions: Record<string, SshSession>) => ({
      sessions,
      generations: nextGenerations(
        get().generations,
        connectedHosts(get().sessions),
        connectedHosts(sessions),
      ),
    });
    const record = (session: SshSession) =>
      set(withSessions({ ...get().sessions, [session.host]: session }));

    const applyList = (list: unknown) => {
      const sessions = readSessions(list);
      const prompting = Object.values(sessions).find((session) => session.status === 'prompt');
      let dialogHost = prompting?.host ?? get().dialogHost;
      if (dialogHost && sessions[dialogHost]?.status === 'connected') dialogHost = null;
      set({ ...withSessions(sessions), dialogHost, submitting: false });
    };

    return {
      sessions: {},
      generations: {},
      sharingSupported: null,
      dialogHost: null,
      submitting: false,

      init: async () => {
        if (started) return;
        started = true;
        if (!deps.desktop) {
          set({ sharingSupported: false });
          return;
        }
        deps.onState(applyList);
        try {
          set({ sharingSupported: await deps.sharingSupported() });
        } catch {
          // Unknown counts as supported.
        }
        try {
          set(withSessions(readSessions(await deps.sessions())));
        } catch {
          // The next event brings the list.
        }
      },

      connect: async (host) => {
        set({ dialogHost: host });
        try {
          await deps.connect(host);
        } catch (error) {
          record(failed(host, error));
        }
      },

      answer: async (secret) => {
        const host = get().dialogHost;
        if (!host) return;
        set({ submitting: true });
        try {
          await deps.answer(host, secret);
        } catch (error) {
          set({ submitting: false });
          record({ ...failed(host, error), notice: get().sessions[host]?.notice ?? null });
        }
      },

      cancel: () => {
        const host = get().dialogHost;
        set({ dialogHost: null, submitting: false });
        if (host) void get().disconnect(host);
      },

      dismiss: () => set({ dialogHost: null }),

      disconnect: async (host) => {
        try {
          await deps.disconnect(host);
        } catch {
          // The session is dropped from the list all the same.
        }
        const rest = { ...get().sessions };
        delete rest[host];
        set(withSessions(rest));
      },
    };
  });
}

export const useSshStore = createSshStore({
  desktop: runMode.desktopApp,
  sharingSupported: sshSharingSupported,
  sessions: sshSessions,
  connect: sshConnect,
  answer: sshAnswer,
  disconnect: sshDisconnect,
  onState: (handler) => listenEvent('ssh:state', (event) => handler(event.payload)),
});
