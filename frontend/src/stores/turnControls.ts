// Acting on a conversation's past and present turn: reverting or editing a message, compacting
// the context, and stopping the running turn with its subagents.
import { TIMED_OUT } from '../agent/apiError';
import { appendBlock, withToolStatus } from '../agent/threadBlocks';
import { asObject, asText } from '../core/jsonShape';
import type { ConversationState } from './conversationState';
import type { ConversationDeps } from './conversationTypes';
import { without } from './sessionFields';

export const REVERT_ATTEMPTS = 5;
export const REVERT_WAIT_MS = 200;
export const REVERT_FAILED = 'Failed to revert the message.';

export function createTurnControls(
  deps: ConversationDeps,
  state: ConversationState,
  sendPrompt: (text: string, sessionId?: string) => Promise<string | null>,
) {
  const { get, set } = deps;
  const { interrupted, updateThread, stopRunning, rootOf, clientFor } = state;

  async function revertMessage(messageID: string, sessionId?: string): Promise<boolean> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return false;
    if (get().runningSessions[id]) await interrupt(id);
    let failure: unknown;
    for (let attempt = 0; attempt < REVERT_ATTEMPTS; attempt++) {
      try {
        await client.revert(id, messageID);
        updateThread(id, (thread) => {
          const at = thread.blocks.findIndex(
            (block) => block.kind === 'user' && block.messageID === messageID,
          );
          return at < 0 ? thread : { ...thread, blocks: thread.blocks.slice(0, at), index: {} };
        });
        return true;
      } catch (error) {
        failure = error;
        await deps.sleep(REVERT_WAIT_MS);
      }
    }
    const text = failure instanceof Error && failure.message ? failure.message : '';
    set({ error: text || REVERT_FAILED });
    return false;
  }

  async function editMessage(messageID: string, text: string, sessionId?: string) {
    const id = sessionId ?? get().currentId;
    if (!id || !(await revertMessage(messageID, id))) return;
    await sendPrompt(text, id);
  }

  async function compactContext(sessionId?: string): Promise<void> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return;
    if (get().runningSessions[id]) {
      deps.showError(deps.text.compactWhileRunning);
      return;
    }
    set({ compactingSessions: { ...get().compactingSessions, [id]: true } });
    const model = asObject(get().sessions.find((session) => session.id === id)?.model);
    try {
      await client.compactSession(id, asText(model?.providerID), asText(model?.modelID));
    } catch (error) {
      set({
        compactingSessions: without(get().compactingSessions, id),
        error: deps.errorText(error),
      });
      deps.showError(deps.text.compactFailed);
    }
  }

  async function interrupt(sessionId?: string): Promise<void> {
    const id = sessionId ?? get().currentId;
    const client = id ? clientFor(id) : null;
    if (!client || !id) return;
    // Its sub-agents stop with it: their idle events must not count as finished turns either.
    const stopped = [
      id,
      ...Object.keys(get().sessionParents).filter((child) => child !== id && rootOf(child) === id),
    ];
    for (const session of stopped) interrupted.add(session);
    try {
      await client.abortSession(id);
    } catch (error) {
      // A server that does not answer the stop in time cannot be trusted to end the turn: it ends
      // here, and the user is told that the server may still be working.
      if (error instanceof Error && error.message === TIMED_OUT)
        deps.showError(deps.text.stopUnanswered);
      else {
        for (const session of stopped) interrupted.delete(session);
        set({ error: deps.errorText(error) });
        return;
      }
    }
    for (const session of stopped) {
      stopRunning(session);
      if (session in get().threads)
        updateThread(session, (thread) =>
          withToolStatus(thread, ['running', 'waiting-approval'], 'pending'),
        );
    }
    updateThread(id, (thread) =>
      appendBlock(thread, { kind: 'status-line', text: deps.text.interrupted, tone: 'error' }),
    );
    const gone = new Set(stopped);
    set({
      questions: get().questions.filter((question) => !gone.has(question.sessionId)),
      permissions: get().permissions.filter((permission) => !gone.has(permission.sessionId)),
    });
  }

  return { revertMessage, editMessage, compactContext, interrupt };
}
