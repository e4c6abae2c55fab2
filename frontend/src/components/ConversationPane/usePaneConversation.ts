import { useEffect, useState } from 'react';
import { runMode } from '../../bridge/runMode';
import { isChatFolder } from '../../stores/draftWorkspaces';
import { useSessionStore } from '../../stores/session';
import type { ViewBlock } from '../Conversation/threadModel';

const EMPTY: readonly ViewBlock[] = [];

/** The conversation a pane shows, a draft until its first turn makes a session, and its state. */
export function usePaneConversation(sessionId: string | null, leafId: string, focused: boolean) {
  const draftKey = `draft:${leafId}`;
  const [sendingDraft, setSendingDraft] = useState(false);
  const currentId = useSessionStore((state) => state.currentId);
  const shown = sessionId ?? (focused && sendingDraft ? currentId : null);
  const key = shown ?? draftKey;
  const thread = useSessionStore((state) => state.threads[key]);
  const status = useSessionStore((state) => state.status);
  const switching = useSessionStore((state) => state.switching);
  const error = useSessionStore((state) => state.error);
  const startStep = useSessionStore((state) => state.startStep);
  const serverUrl = useSessionStore((state) => state.serverUrl);
  const readOnly = useSessionStore((state) => runMode.browserMode && state.webReadOnly);
  const sending = useSessionStore((state) => state.sendingSessions[key] === true);
  const running = useSessionStore((state) =>
    shown ? state.runningSessions[shown] === true : false,
  );
  const sessions = useSessionStore((state) => state.sessions);
  const folder = useSessionStore(
    (state) =>
      (shown ? sessions.find((s) => s.id === shown)?.directory : state.draftWorkspaces[draftKey]) ??
      state.workspace,
  );
  const chat = runMode.desktopApp && isChatFolder(folder);
  const panel = useSessionStore((state) => state.panes[key]);
  const connected = status === 'ready' || switching;
  const connecting = status === 'connecting' && !switching;
  const firstStart = connected ? null : startStep;
  const busy = sending || running;
  const blocks: readonly ViewBlock[] = thread?.blocks ?? EMPTY;
  // A pane showing a session loads its history when it first connects.
  useEffect(() => {
    if (connected && shown) void useSessionStore.getState().loadHistory(shown);
  }, [connected, shown]);

  return {
    draftKey,
    setSendingDraft,
    shown,
    key,
    thread,
    blocks,
    folder,
    chat,
    panel,
    error,
    serverUrl,
    readOnly,
    sending,
    running,
    busy,
    connected,
    connecting,
    firstStart,
  };
}
