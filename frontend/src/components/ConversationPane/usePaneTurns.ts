import { useCallback, type RefObject } from 'react';
import { useNavigate } from 'react-router';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';

/** Acting in a pane keeps it: a preview pane becomes a lasting one. */
export const pin = () => useLayoutStore.getState().pinEphemeral();

interface PaneTurnsOptions {
  sessionId: string | null;
  shown: string | null;
  draftKey: string;
  leafId: string;
  focused: boolean;
  followingRef: RefObject<boolean>;
  setSendingDraft: (sending: boolean) => void;
}

/** Prompts, shell lines and commands sent from one pane, and stopping its running turn. */
export function usePaneTurns({
  sessionId,
  shown,
  draftKey,
  leafId,
  focused,
  followingRef,
  setSendingDraft,
}: PaneTurnsOptions) {
  const navigate = useNavigate();
  const store = useSessionStore.getState;

  /** Runs a turn for this pane; a draft pane is bound to the session its first turn creates. */
  const turn = useCallback(
    async (run: (sessionId?: string, draftKey?: string) => Promise<unknown>) => {
      pin();
      followingRef.current = true;
      if (!sessionId) setSendingDraft(true);
      const before = store().currentId;
      const answered = await run(sessionId ?? undefined, sessionId ? undefined : draftKey);
      if (!sessionId) {
        const id = typeof answered === 'string' ? answered : store().currentId;
        if (id && (typeof answered === 'string' || id !== before))
          useLayoutStore.getState().bindSession(leafId, id);
        setSendingDraft(false);
      }
    },
    [sessionId, draftKey, leafId, store, followingRef, setSendingDraft],
  );

  // Attached files are workspace-relative; the store sends the images among them to the model.
  const send = useCallback(
    (text: string, files?: string[]) =>
      turn((id, draft) =>
        store().sendPrompt(
          text,
          id,
          draft,
          files?.map((path) => ({ path, root: 'workspace' })),
        ),
      ),
    [turn, store],
  );

  const runShell = useCallback(
    (command: string) => void turn((id, draft) => store().runShell(command, id, draft)),
    [turn, store],
  );

  const runCommand = useCallback(
    (name: string, args: string) => {
      if (name === 'new' || name === 'clear') {
        useLayoutStore.getState().bindSession(leafId, null);
        if (focused) void navigate('/live');
        return;
      }
      void turn((id, draft) => store().runCommand(name, args, id, draft));
    },
    [leafId, focused, navigate, turn, store],
  );

  const interrupt = useCallback(() => {
    pin();
    if (shown) void store().interrupt(shown);
  }, [shown, store]);

  return { send, runShell, runCommand, interrupt };
}
