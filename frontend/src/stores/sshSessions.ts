// The interactive ssh sign-ins of this computer: which hosts are connecting, waiting for a password
// or one-time code, connected or failed. The back end owns the ssh processes and reports every
// change as a whole list; the sign-in dialog opens by itself when one of them asks for an answer.
import { create } from 'zustand';
import { errorText, listenEvent } from '../bridge/channel';
import {
  sshAnswer,
  sshConnect,
  sshDisconnect,
  sshSessions,
  sshSharingSupported,
} from '../bridge/commands';
import { runMode } from '../bridge/runMode';

export type SshStatus = 'connecting' | 'prompt' | 'connected' | 'failed';

export interface SshSession {
  host: string;
  status: SshStatus;
  prompt: string | null;
  notice: string | null;
  error: string | null;
}

export interface SshBackend {
  desktop: boolean;
  sharingSupported: () => Promise<boolean>;
  sessions: () => Promise<unknown>;
  onState: (handler: (list: unknown) => void) => () => void;
  connect: (host: string) => Promise<unknown>;
  answer: (host: string, secret: string) => Promise<unknown>;
  disconnect: (host: string) => Promise<unknown>;
}

export interface SshSessionState {
  sessions: Record<string, SshSession>;
  sharingSupported: boolean | null;
  dialogHost: string | null;
  submitting: boolean;
  init: () => Promise<void>;
  connect: (host: string) => Promise<void>;
  answer: (text: string) => Promise<void>;
  cancel: () => Promise<void>;
  dismiss: () => void;
  disconnect: (host: string) => Promise<void>;
}

const STATUSES: readonly SshStatus[] = ['connecting', 'prompt', 'connected', 'failed'];
const textOrNull = (value: unknown) => (typeof value === 'string' && value !== '' ? value : null);

/** The back end's list as a map by host; entries that do not fit are left out. */
export function sessionMap(list: unknown): Record<string, SshSession> {
  const sessions: Record<string, SshSession> = {};
  if (!Array.isArray(list)) return sessions;
  for (const entry of list as unknown[]) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { host, status, prompt, notice, error } = entry as Record<string, unknown>;
    if (typeof host !== 'string' || host === '') continue;
    sessions[host] = {
      host,
      status: STATUSES.includes(status as SshStatus) ? (status as SshStatus) : 'connecting',
      prompt: textOrNull(prompt),
      notice: textOrNull(notice),
      error: textOrNull(error),
    };
  }
  return sessions;
}

const failed = (host: string, error: unknown): SshSession => ({
  host,
  status: 'failed',
  prompt: null,
  notice: null,
  error: errorText(error),
});

export function createSshSessionStore(backend: SshBackend) {
  return create<SshSessionState>()((set, get) => {
    let started = false;

    function applyList(list: unknown): void {
      const sessions = sessionMap(list);
      const asking = Object.values(sessions).find((session) => session.status === 'prompt');
      let dialogHost = asking?.host ?? get().dialogHost;
      if (dialogHost !== null && sessions[dialogHost]?.status === 'connected') dialogHost = null;
      set({ sessions, dialogHost, submitting: false });
    }

    const markFailed = (host: string, error: unknown) =>
      set({ sessions: { ...get().sessions, [host]: failed(host, error) } });

    return {
      sessions: {},
      sharingSupported: null,
      dialogHost: null,
      submitting: false,
      init: async () => {
        if (started) return;
        started = true;
        if (!backend.desktop) {
          set({ sharingSupported: false });
          return;
        }
        backend.onState(applyList);
        const [supported, list] = await Promise.all([
          backend.sharingSupported().catch(() => false),
          backend.sessions().catch(() => []),
        ]);
        set({ sharingSupported: supported === true, sessions: sessionMap(list) });
      },
      connect: async (host) => {
        set({ dialogHost: host });
        try {
          await backend.connect(host);
        } catch (error) {
          markFailed(host, error);
        }
      },
      answer: async (text) => {
        const host = get().dialogHost;
        if (host === null) return;
        set({ submitting: true });
        try {
          await backend.answer(host, text);
        } catch (error) {
          set({ submitting: false });
          markFailed(host, error);
        }
      },
      cancel: async () => {
        const host = get().dialogHost;
        set({ dialogHost: null, submitting: false });
        if (host !== null) await backend.disconnect(host).catch(() => undefined);
      },
      dismiss: () => set({ dialogHost: null }),
      disconnect: async (host) => {
        await backend.disconnect(host).catch(() => undefined);
        const sessions = { ...get().sessions };
        delete sessions[host];
        set({ sessions });
      },
    };
  });
}

export const useSshSessionStore = createSshSessionStore({
  desktop: runMode.desktopApp,
  sharingSupported: sshSharingSupported,
  sessions: sshSessions,
  onState: (handler) => listenEvent<unknown>('ssh:state', (event) => handler(event.payload)),
  connect: sshConnect,
  answer: sshAnswer,
  disconnect: sshDisconnect,
});
