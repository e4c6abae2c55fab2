// The conversations of the session store: the session list, opening a session and loading its
// history, the threads, sending turns, stopping them, changing sessions, and answering the agent's
// permission requests. Built as a factory over its dependencies so that the rules can be tested
// without a page; each concern is a factory of its own, over the same dependencies and shared state.
import { createConversationChoices } from './conversationChoices';
import { createConversationEvents } from './conversationEvents';
import { createConversationState } from './conversationState';
import { createConversationTurns } from './conversationTurns';
import type { ConversationDeps, ConversationOps } from './conversationTypes';
import { createHistoryLoading } from './historyLoading';
import { createPendingRequests } from './pendingRequests';
import type { ConversationFields } from './sessionFields';
import { createSessionList } from './sessionList';

export function initialConversationFields(): ConversationFields {
  return {
    sessions: [],
    sessionsStatus: 'idle',
    sessionParents: {},
    readOnlySessions: {},
    currentId: null,
    threads: {},
    draftWorkspaces: {},
    sending: false,
    sendingSessions: {},
    runningSessions: {},
    shellTurns: {},
    stepCounts: {},
    retryNotices: {},
    compactingSessions: {},
    questions: [],
    permissions: [],
    sessionAgents: {},
    panes: {},
    sessionModels: {},
    sessionVariants: {},
    reasoningVariant: null,
  };
}

export function createConversations(deps: ConversationDeps) {
  const { get } = deps;
  const state = createConversationState(deps);
  const { interrupted, clientFor, rootOf } = state;
  const {
    refreshSessions,
    renameSession,
    moveSessionToWorkspace,
    setSessionArchived,
    deleteSession,
  } = createSessionList(deps, state);
  const {
    setSessionModel,
    clearSessionModel,
    setSessionVariant,
    setReasoningVariant,
    setAgentMode,
  } = createConversationChoices(deps);
  const { openSession, loadHistory, reconcileRunning } = createHistoryLoading(deps, state);
  const {
    sendPrompt,
    sendEchoed,
    runShell,
    runCommand,
    revertMessage,
    editMessage,
    compactContext,
    interrupt,
  } = createConversationTurns(deps, state, refreshSessions, setSessionModel);
  const { answerQuestion, rejectQuestion, replyPermission } = createPendingRequests(deps, state);
  const handleEvent = createConversationEvents(deps, state, refreshSessions);

  return {
    ops: {
      refreshSessions,
      openSession,
      loadHistory,
      reconcileRunning,
      renameSession,
      moveSessionToWorkspace,
      setSessionArchived,
      deleteSession,
      sendPrompt,
      runShell,
      runCommand,
      revertMessage,
      editMessage,
      compactContext,
      interrupt,
      answerQuestion,
      rejectQuestion,
      replyPermission,
      setSessionModel,
      clearSessionModel,
      setSessionVariant,
      setReasoningVariant,
      setAgentMode,
    } satisfies ConversationOps,
    handleEvent,
    sendEchoed,
    wasInterrupted: (sessionId: string) => interrupted.has(sessionId),
    clientFor,
    rootOf,
    sessionTitle: (sessionId: string) =>
      get().sessions.find((session) => session.id === sessionId)?.title,
  };
}
