// The agent's events into the conversations: running flags, pending requests, and the blocks of
// each thread.
import type { AgentEvent } from '../agent/agentConnection';
import { markWaitingApproval, threadFromEvent, withToolStatus } from '../agent/threadBlocks';
import { shownPrompt } from '../agent/threadHistory';
import type { ConversationState } from './conversationState';
import type { ConversationDeps } from './conversationTypes';
import { createEventLogging } from './eventLogging';
import { createPartialOutputs } from './partialOutputs';
import { mergeByRequest } from './pendingRequests';
import { without } from './sessionFields';
import { createSessionNotes } from './sessionNotes';
import { createToolCallEffects } from './toolCallEffects';
import { createTurnFailure } from './turnFailure';

export const SEQUENCE_SESSIONS = 500;

export function createConversationEvents(
  deps: ConversationDeps,
  state: ConversationState,
  refreshSessions: () => Promise<void>,
) {
  const { get, set } = deps;
  const { interrupted, lastEvent, updateThread, setRunning, stopRunning } = state;
  let events = 0;

  const ACTIVITY = new Set<AgentEvent['type']>([
    'text.updated',
    'reasoning.updated',
    'step.updated',
    'tool.updated',
    'session.retry',
    'question.asked',
    'permission.asked',
  ]);

  function applyToThread(event: AgentEvent): void {
    const { sessionId } = event;
    updateThread(sessionId, (thread) => {
      const changed = threadFromEvent(thread, event, {
        doneText: deps.text.done,
        shellTurn: sessionId in get().shellTurns,
        now: deps.now,
      });
      return changed.loaded ? changed : { ...changed, loaded: true };
    });
  }

  const { noteAgent, noteChild } = createSessionNotes(deps, state, refreshSessions);
  const { logEvent, noteFirstToken } = createEventLogging(deps, state);
  const { stopPartials, heldBack } = createPartialOutputs(deps, applyToThread);
  const turnFailed = createTurnFailure(deps, state, stopPartials);
  const { noteSsh, notePresentation } = createToolCallEffects(deps, state, refreshSessions);

  function handleEvent(event: AgentEvent): void {
    const { sessionId } = event;
    logEvent(event);
    if (sessionId !== '') {
      lastEvent.delete(sessionId);
      lastEvent.set(sessionId, ++events);
      if (lastEvent.size > SEQUENCE_SESSIONS) lastEvent.delete(lastEvent.keys().next().value!);
      noteFirstToken(event);
    }
    if (
      sessionId !== '' &&
      ACTIVITY.has(event.type) &&
      !interrupted.has(sessionId) &&
      !deps.quietEvent?.(event)
    )
      setRunning(sessionId, true);
    switch (event.type) {
      case 'error':
        turnFailed(event);
        return;
      case 'question.asked':
        set({ questions: mergeByRequest(get().questions, [event]) });
        return;
      case 'question.resolved':
        set({ questions: get().questions.filter((q) => q.requestId !== event.requestId) });
        return;
      case 'permission.asked':
        set({ permissions: mergeByRequest(get().permissions, [event]) });
        updateThread(sessionId, markWaitingApproval);
        return;
      case 'permission.resolved':
        set({ permissions: get().permissions.filter((p) => p.requestId !== event.requestId) });
        updateThread(sessionId, (thread) =>
          withToolStatus(thread, ['waiting-approval'], 'running'),
        );
        return;
      case 'step.updated':
        set({ stepCounts: { ...get().stepCounts, [sessionId]: event.step } });
        return;
      case 'session.retry': {
        const { attempt, message, action } = event;
        const notice = { attempt, message, ...(action ? { action } : {}) };
        set({ retryNotices: { ...get().retryNotices, [sessionId]: notice } });
        return;
      }
      case 'message.agent':
        noteAgent(event);
        return;
      case 'user.text':
        applyToThread({ ...event, text: shownPrompt(event.text, get().commands) });
        return;
      default:
    }
    if (sessionId === '') return;
    if (sessionId in get().retryNotices)
      set({ retryNotices: without(get().retryNotices, sessionId) });
    if (event.type === 'session.idle') stopPartials(sessionId);
    if (
      (event.type === 'session.idle' || event.type === 'session.compacted') &&
      sessionId in get().compactingSessions
    ) {
      set({ compactingSessions: without(get().compactingSessions, sessionId) });
      if (event.type === 'session.compacted') deps.showSuccess(deps.text.compacted);
    }
    if (event.type === 'session.idle' && interrupted.has(sessionId)) {
      stopRunning(sessionId);
      void refreshSessions();
      return;
    }
    if (event.type === 'tool.updated') {
      noteSsh(event);
      noteChild(sessionId, event.childSessionId);
      if (heldBack(event)) return;
    }
    applyToThread(event);
    if (event.type === 'session.idle') {
      stopRunning(sessionId);
      void refreshSessions();
    }
    if (event.type === 'tool.updated') notePresentation(event);
  }

  return handleEvent;
}
