// Running one review: fork the reviewed conversation at its last turn, prompt the reviewer in the
// fork, and on its end move the result into the reviewed conversation and drop the fork.
import type { AgentEvent } from '../agent/agentConnection';
import type { AgentServerClient } from '../agent/agentServerClient';
import { RememberedKeys } from '../agent/autoRecorder';
import type { MessageRecord } from '../core/agentRecords';
import type { Finding, ReviewerBlock } from '../agent/reviewParser';
import type { ReviewPhase } from './backgroundReviews';
import { recheckPrompt, reviewPrompt } from './reviewPrompts';
import {
  lastReviewerBlock,
  resultPartId,
  resultText,
  reviewedTurn,
  withResult,
} from './reviewResult';
import { without, type StoreAccess } from './sessionFields';

export const REVIEWER_AGENT = 'reviewer';
/** A review that has not ended by then is stopped, so that the reviews after it can run. */
export const REVIEW_TIME_LIMIT_MS = 20 * 60 * 1000;

export type ReviewClient = Pick<
  AgentServerClient,
  | 'getMessages'
  | 'forkSession'
  | 'renameSession'
  | 'setSessionArchived'
  | 'sendPrompt'
  | 'abortSession'
  | 'appendTextPart'
>;

export interface ReviewerTexts {
  /** The title of the forked conversation the reviewer works in. */
  sessionTitle: string;
  noResult: string;
  incomplete: string;
}

export interface ReviewerDeps extends StoreAccess {
  clientFor: (sessionId: string) => ReviewClient | null;
  autoReviewOn: () => boolean;
  saveAutoReview: (on: boolean) => void;
  setPhase: (sessionId: string, phase: ReviewPhase | null) => void;
  rootOf: (sessionId: string) => string;
  log: (line: string) => void;
  errorText: (error: unknown) => string;
  now: () => number;
  texts: () => ReviewerTexts;
}

interface RunningReview {
  parent: string;
  /** The reviewed turn's last assistant message: the result is attached to it. */
  checkpoint: string;
  /** The user message that started the reviewed turn: the result is shown after its turn. */
  userMessageID: string | undefined;
  client: ReviewClient;
  timeLimit: ReturnType<typeof setTimeout>;
}

/** The one review slot, shared with the queue in front of it. */
export interface ReviewSlot {
  underReview: string | null;
}

/** The fork listed under its parent, so that its events find a conversation. */
function adoptFork(deps: ReviewerDeps, parent: string, fork: string): void {
  const state = deps.get();
  const folder = state.sessions.find((session) => session.id === parent)?.directory;
  const now = deps.now();
  const listed = state.sessions.some((session) => session.id === fork);
  deps.set({
    sessionParents: { ...state.sessionParents, [fork]: parent },
    ...(listed
      ? {}
      : {
          sessions: [
            {
              id: fork,
              title: deps.texts().sessionTitle,
              ...(folder !== undefined ? { directory: folder } : {}),
              parentId: parent,
              created: now,
              updated: now,
            },
            ...state.sessions,
          ],
        }),
  });
}

/** Everything the store held for the fork taken away, and the result placed in its parent. */
function dropFork(
  deps: ReviewerDeps,
  fork: string,
  review: RunningReview,
  result: ReviewerBlock | undefined,
  partId: string,
): void {
  const state = deps.get();
  const threads = without(state.threads, fork);
  const parentThread = threads[review.parent];
  if (result && parentThread)
    threads[review.parent] = withResult(parentThread, result, review.userMessageID, partId);
  const gone = (entry: { sessionId: string }) => entry.sessionId !== fork;
  deps.set({
    threads,
    sessionParents: without(state.sessionParents, fork),
    runningSessions: without(state.runningSessions, fork),
    stepCounts: without(state.stepCounts, fork),
    retryNotices: without(state.retryNotices, fork),
    shellTurns: without(state.shellTurns, fork),
    questions: state.questions.filter(gone),
    permissions: state.permissions.filter(gone),
    sessions: state.sessions.filter((session) => session.id !== fork),
  });
}

export function createReviewRuns(deps: ReviewerDeps, slot: ReviewSlot, goOn: () => void) {
  const { get, log } = deps;
  const running = new Map<string, RunningReview>();
  const cancelled = new Set<string>();
  /** Forks whose review ended: their late events are dropped. */
  const finished = new RememberedKeys();
  /** Parent and part id of each stored result, to know its echo from the server. */
  const storedResults = new RememberedKeys();

  const wanted = (sessionId: string, findings: readonly Finding[] | undefined) =>
    (deps.autoReviewOn() || findings !== undefined) && slot.underReview === sessionId;

  function giveUp(sessionId: string): void {
    if (slot.underReview === sessionId) slot.underReview = null;
    deps.setPhase(sessionId, null);
    goOn();
  }

  async function start(sessionId: string, paths: string[], findings?: readonly Finding[]) {
    const client = deps.clientFor(sessionId);
    if (!client) {
      goOn();
      return;
    }
    deps.setPhase(sessionId, 'running');
    slot.underReview = sessionId;
    let fork: string | undefined;
    try {
      const messages: MessageRecord[] = await client.getMessages(sessionId);
      const { checkpoint, forkPoint, userMessageID } = reviewedTurn(messages);
      if (!wanted(sessionId, findings)) {
        giveUp(sessionId);
        return;
      }
      const forkId = await client.forkSession(sessionId, forkPoint);
      fork = forkId;
      if (!wanted(sessionId, findings)) {
        finished.add(forkId);
        await client.abortSession(forkId).catch(() => undefined);
        giveUp(sessionId);
        return;
      }
      const timeLimit = setTimeout(() => void overrun(forkId), REVIEW_TIME_LIMIT_MS);
      running.set(forkId, { parent: sessionId, checkpoint, userMessageID, client, timeLimit });
      adoptFork(deps, sessionId, forkId);
      await client.renameSession(forkId, deps.texts().sessionTitle).catch(() => undefined);
      await client
        .setSessionArchived(forkId, true)
        .catch((error: unknown) => log(`auto-review child not archived: ${deps.errorText(error)}`));
      const prompt = findings !== undefined ? recheckPrompt(findings) : reviewPrompt(paths);
      await client.sendPrompt(forkId, prompt, REVIEWER_AGENT);
      log(`auto-review ${forkId} → ${sessionId}`);
    } catch (error) {
      log(`auto-review failed: ${deps.errorText(error)}`);
      if (fork !== undefined && running.has(fork)) await finish(fork, false);
      else giveUp(sessionId);
    }
  }

  async function overrun(fork: string): Promise<void> {
    const review = running.get(fork);
    if (!review) return;
    log(`auto-review ${fork} stopped: no end within ${REVIEW_TIME_LIMIT_MS / 60000} min`);
    await finish(fork, false);
    await review.client.abortSession(fork).catch(() => undefined);
  }

  async function finish(fork: string, completed: boolean): Promise<void> {
    const review = running.get(fork);
    if (!review) return;
    clearTimeout(review.timeLimit);
    running.delete(fork);
    finished.add(fork);
    if (slot.underReview === review.parent) slot.underReview = null;
    const userCancelled = cancelled.delete(fork);
    const result: ReviewerBlock | undefined = userCancelled
      ? undefined
      : (lastReviewerBlock(get().threads[fork]) ?? {
          kind: 'reviewer',
          findings: [],
          note: completed ? deps.texts().noResult : deps.texts().incomplete,
        });
    const partId = resultPartId(deps.now(), fork);
    if (result) storedResults.add(`${review.parent}:${partId}`);
    dropFork(deps, fork, review, result, partId);
    deps.setPhase(review.parent, null);
    if (result) {
      try {
        await review.client.appendTextPart(
          review.parent,
          review.checkpoint,
          resultText(result),
          partId,
        );
      } catch (error) {
        log(`auto-review result not persisted: ${deps.errorText(error)}`);
      }
    }
    goOn();
  }

  /** Stops the review running for a parent, leaving no result; false when none runs. */
  async function cancel(parent: string): Promise<boolean> {
    const fork = [...running].find(([, review]) => review.parent === parent)?.[0];
    if (fork === undefined) return false;
    cancelled.add(fork);
    await running
      .get(fork)
      ?.client.abortSession(fork)
      .catch(() => undefined);
    await finish(fork, false);
    return true;
  }

  return {
    start,
    finish,
    cancel,
    parents: () => [...running.values()].map((review) => review.parent),
    count: () => running.size,
    isRunning: (sessionId: string) => running.has(sessionId),
    isFinished: (sessionId: string) => finished.has(sessionId),
    isResultEcho: (event: AgentEvent) =>
      event.type === 'text.updated' && storedResults.has(`${event.sessionId}:${event.partId}`),
  };
}
