// Where the session store sends each agent event: the main client and every extra client hand
// theirs here, and the reviewer, the conversations, the recorder and the skill installer each see
// it before the screens are told.
import type { AgentEvent } from '../agent/agentConnection';
import { createAutoRecorder } from '../agent/autoRecorder';
import { publishSessionEvent } from '../agent/sessionEvents';
import { appendBlock } from '../agent/threadBlocks';
import { errorText } from '../bridge/channel';
import {
  commitWorkspaceSnapshot,
  readArtifact,
  recordProvenance,
  recordRun,
} from '../bridge/commands';
import { asObject } from '../core/jsonShape';
import type { AgentParts } from './sessionAgentParts';
import type { Conversations } from './sessionSeams';
import type { SessionContext } from './sessionStoreTypes';
import { unrecordedText, useUnrecordedWork } from './unrecordedWork';

export function createSessionEventRouting(
  context: SessionContext,
  conversations: Conversations,
  { skills, review }: AgentParts,
): (event: AgentEvent) => void {
  const { get, set, log } = context;
  const record = createAutoRecorder(
    {
      recordProvenance,
      recordRun,
      commitWorkspaceSnapshot,
      readFile: async (path) => {
        const file = asObject(await readArtifact(path, null));
        return file?.encoding === 'utf8' && typeof file.data === 'string' ? file.data : null;
      },
      unrecorded: (work) => {
        useUnrecordedWork.getState().add(work);
        const thread = get().threads[work.sessionId];
        if (!thread) return;
        const line = { kind: 'status-line', text: unrecordedText(work), tone: 'error' } as const;
        set({ threads: { ...get().threads, [work.sessionId]: appendBlock(thread, line) } });
      },
      log,
      errorText,
    },
    {
      defaultModel: () => get().defaultModel,
      isReviewSession: (sessionId) => review.isRunningReview(sessionId),
      wasInterrupted: conversations.wasInterrupted,
      sessionTitle: conversations.sessionTitle,
    },
  );
  return (event) => {
    if (event.sessionId !== '' && review.isFinishedReview(event.sessionId)) return;
    review.noteEvent(event);
    conversations.handleEvent(event);
    record(event);
    if (event.type === 'session.idle') void skills.adoptAfterTurn(event.sessionId);
    publishSessionEvent({
      event,
      interrupted: event.sessionId !== '' && conversations.wasInterrupted(event.sessionId),
    });
  };
}
