// Sending one turn: the user's echo, a draft's new session, the request, and what a failure shows.
import { ApiError, TIMED_OUT } from '../agent/apiError';
import { NOT_CONNECTED } from '../agent/connectionTypes';
import { appendBlock } from '../agent/threadBlocks';
import { isGoalContinuation } from '../agent/threadHistory';
import type { ConversationState } from './conversationState';
import type { ConversationDeps, TurnClient } from './conversationTypes';
import { resolveModelChoice, type ModelChoice } from './modelChoice';
import { DRAFT_KEY, without } from './sessionFields';

export const SEND_RETRY_MS = 600;

/**
 * Whether a failed request provably never reached the server. A refused connection makes fetch
 * fail with a TypeError before anything is sent; a timeout or an answer of the server may mean
 * the prompt arrived, and sending it again would run the turn twice.
 */
export function neverReachedServer(error: unknown): boolean {
  if (error instanceof ApiError) return false;
  if (error instanceof Error && error.message === TIMED_OUT) return false;
  return error instanceof TypeError;
}

export interface Turn {
  /** What the thread shows as the user's message. */
  echo: string;
  /** Makes the request; `choice` is the conversation's agent, model and variant. */
  request: (client: TurnClient, id: string, choice: ModelChoice) => Promise<void>;
  /** Shell and command turns run while their request is open. */
  runsDuringRequest: boolean;
  shellTurn: boolean;
}

export function createTurnSending(
  deps: ConversationDeps,
  state: ConversationState,
  refreshSessions: () => Promise<void>,
  setSessionModel: (key: string, model: string) => void,
) {
  const { get, set, log } = deps;

  /** Everything kept under the draft's key now belongs to the new session. */
  function moveDraft(draftKey: string, sessionId: string): void {
    const state = get();
    const moved = <T>(map: Record<string, T>): Record<string, T> => {
      const copy = without(map, draftKey);
      if (draftKey in map) copy[sessionId] = map[draftKey]!;
      return copy;
    };
    const sendingSessions = without(state.sendingSessions, draftKey);
    sendingSessions[sessionId] = true;
    const sessionModels = moved(state.sessionModels);
    const sessionVariants = moved(state.sessionVariants);
    // The new session holds nothing the draft does not show; reading its history now could race
    // the server storing the prompt and replace the echoed message with an empty one.
    const threads = moved(state.threads);
    if (threads[sessionId]) threads[sessionId] = { ...threads[sessionId], loaded: true };
    set({
      threads,
      sessionAgents: moved(state.sessionAgents),
      panes: moved(state.panes),
      sendingSessions,
      sessionModels,
      sessionVariants,
      draftWorkspaces: without(state.draftWorkspaces, draftKey),
      currentId: sessionId,
    });
    deps.saveChoices(sessionModels, sessionVariants);
    deps.carryScroll?.(`chat:${draftKey}`, `chat:${sessionId}`);
  }

  async function createSession(client: TurnClient): Promise<string> {
    try {
      return await client.createSession();
    } catch {
      await deps.sleep(SEND_RETRY_MS);
      return client.createSession();
    }
  }

  const heardSince = (sessionId: string, mark: number) =>
    (state.lastEvent.get(sessionId) ?? 0) > mark;

  async function sendTurn(turn: Turn, sessionId?: string, draftKey?: string) {
    const client = deps.client();
    if (!client) {
      set({ error: NOT_CONNECTED });
      return null;
    }
    const key = sessionId ?? draftKey ?? get().currentId ?? DRAFT_KEY;
    if (get().sendingSessions[key]) return null;
    state.setSending(key, true);
    if (!isGoalContinuation(turn.echo))
      state.updateThread(key, (thread) => appendBlock(thread, { kind: 'user', text: turn.echo }));
    let sending = key;
    try {
      let id = sessionId ?? (draftKey === undefined ? get().currentId : null);
      const folder = id
        ? (state.folderOf(id) ?? get().workspace)
        : (get().draftWorkspaces[key] ?? null);
      const choice = resolveModelChoice(get(), key, folder);
      if (!id) {
        await deps.enterDraftFolder(key);
        id = await createSession(deps.client() ?? client);
        moveDraft(key, id);
        sending = id;
        void refreshSessions();
      }
      state.interrupted.delete(id);
      log(`turn → ${id}`);
      set({ stepCounts: without(get().stepCounts, id) });
      const current = state.clientFor(id) ?? client;
      if (turn.runsDuringRequest) {
        state.setRunning(id, true);
        if (turn.shellTurn) set({ shellTurns: { ...get().shellTurns, [id]: true } });
        const mark = state.lastEvent.get(id) ?? 0;
        try {
          await turn.request(current, id, choice);
        } catch (error) {
          if (!heardSince(id, mark)) {
            state.stopRunning(id);
            throw error;
          }
          log(`turn POST dropped mid-turn, still running → ${id}`);
          return id;
        }
        state.setRunning(id, false);
      } else {
        if (choice.model !== undefined && get().sessionModels[id] !== choice.model)
          setSessionModel(id, choice.model);
        log(`send POST → ${id} (streams=${deps.streamCount?.() ?? 0})`);
        const started = deps.now();
        await turn.request(current, id, choice);
        log(`send POST ok ${id} ${deps.now() - started}ms`);
        state.sentAt.set(id, deps.now());
        state.setRunning(id, true);
      }
      log('turn OK');
      return id;
    } catch (error) {
      const message = deps.errorText(error);
      log(`turn FAILED: ${message}`);
      set({ error: message });
      state.updateThread(sending, (thread) =>
        appendBlock(thread, {
          kind: 'status-line',
          text: deps.text.sendFailed(message),
          tone: 'error',
        }),
      );
      return sessionId ?? get().currentId;
    } finally {
      state.setSending(sending, false);
    }
  }

  return { sendTurn };
}
