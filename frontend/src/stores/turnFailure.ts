// A turn that failed: the error line it ends with, what it may resend, and, after the model
// refused the stored history, where that history broke.
import type { AgentEvent } from '../agent/agentConnection';
import { appendBlock, lastPrompt } from '../agent/threadBlocks';
import { explainError, historyRepairBlock, isSchemaError } from '../agent/threadHistory';
import type { ConversationState } from './conversationState';
import type { ConversationDeps } from './conversationTypes';
import { without } from './sessionFields';

export function createTurnFailure(
  deps: ConversationDeps,
  state: ConversationState,
  stopPartials: (sessionId: string) => void,
) {
  const { get, set } = deps;
  const { interrupted, updateThread, stopRunning, clientFor } = state;

  /** After the model refused the stored history, show where it broke and what to go back to. */
  async function checkHistory(sessionId: string): Promise<void> {
    const client = clientFor(sessionId);
    if (!client) return;
    try {
      const messages = await client.getMessages(sessionId);
      updateThread(sessionId, (thread) => {
        const last = thread.blocks.at(-1);
        if (last?.kind !== 'status-line' || last.tone !== 'error') return thread;
        const blocks = thread.blocks.filter((block) => block.kind !== 'history-repair');
        return { ...thread, blocks: [...blocks, historyRepairBlock(messages)], index: {} };
      });
    } catch {
      // The error line stays; the next failure checks again.
    }
  }

  function turnFailed(event: Extract<AgentEvent, { type: 'error' }>): void {
    const { sessionId } = event;
    stopPartials(sessionId);
    if (sessionId !== '' && deps.isRunningReview?.(sessionId)) {
      stopRunning(sessionId);
      set({ retryNotices: without(get().retryNotices, sessionId) });
      return;
    }
    if (interrupted.has(sessionId)) return;
    let text: string;
    let canResend = !isSchemaError(event.message);
    if (event.httpStatus === 401) {
      // The maker's service no longer knows this device: nothing works until it signs in again.
      text = deps.text.deviceRevoked;
      deps.signOut?.(text);
      canResend = false;
    } else if (event.httpStatus === 402 || event.httpStatus === 403) {
      text = event.message;
      canResend = false;
    } else {
      text = explainError(event.message, get().retryNotices[sessionId]?.action);
    }
    if (sessionId === '') {
      set({ error: text });
      return;
    }
    stopRunning(sessionId);
    set({ retryNotices: without(get().retryNotices, sessionId) });
    updateThread(sessionId, (thread) => {
      const resend = canResend ? lastPrompt(thread.blocks) : undefined;
      return appendBlock(thread, {
        kind: 'status-line',
        text,
        tone: 'error',
        ...(resend ? { resend } : {}),
      });
    });
    if (isSchemaError(event.message)) void checkHistory(sessionId);
  }

  return turnFailed;
}
