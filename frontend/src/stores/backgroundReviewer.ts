// After a turn that changed files, a fork of the conversation is handed to the "reviewer" agent;
// its findings go back into the reviewed conversation, right after the reviewed turn. One review
// runs at a time; the others wait in a queue. Built over its dependencies so that the queue and
// the placement of the result can be tested without a page.
import type { AgentEvent } from '../agent/agentConnection';
import { provenanceFromToolCall, type ToolEvent } from '../agent/recordingRules';
import type { Finding } from '../agent/reviewParser';
import { createReviewRuns, REVIEWER_AGENT, type ReviewerDeps, type ReviewSlot } from './reviewRuns';
import { isObject } from '../core/jsonShape';

const WRITE_TOOLS = new Set([
  'write',
  'create',
  'edit',
  'str_replace_editor',
  'apply_patch',
  'patch',
  'multiedit',
]);

function changedPaths(event: ToolEvent): string[] {
  const input = event.input as { filePath?: unknown; path?: unknown } | undefined;
  const named = input?.filePath ?? input?.path;
  return [
    ...(typeof named === 'string' && named !== '' ? [named] : []),
    ...provenanceFromToolCall(event).map((entry) => entry.path),
  ];
}

export function createBackgroundReviewer(deps: ReviewerDeps) {
  const { get } = deps;
  /** Sessions waiting for their review, with the paths their turns changed. */
  const queue = new Map<string, string[]>();
  const slot: ReviewSlot = { underReview: null };
  const runs = createReviewRuns(deps, slot, goOn);
  /** Root sessions whose current turn wrote files, with the paths. */
  const changed = new Map<string, Set<string>>();

  const hasReviewer = () =>
    get().agents.some((agent) => isObject(agent) && agent.name === REVIEWER_AGENT);

  function goOn(): void {
    if (!deps.autoReviewOn()) {
      for (const sessionId of queue.keys()) deps.setPhase(sessionId, null);
      queue.clear();
      return;
    }
    if (slot.underReview !== null) return;
    const first = queue.entries().next();
    if (first.done) return;
    const [sessionId, paths] = first.value;
    queue.delete(sessionId);
    void runs.start(sessionId, paths);
  }

  /** A successful write of a turn that is not itself a review counts for its root session. */
  function noteEvent(event: AgentEvent): void {
    if (event.type !== 'tool.updated' || event.status !== 'success') return;
    if (!WRITE_TOOLS.has(event.tool.toLowerCase()) || runs.isRunning(event.sessionId)) return;
    const root = deps.rootOf(event.sessionId);
    const paths = changed.get(root) ?? new Set<string>();
    for (const path of changedPaths(event)) paths.add(path);
    changed.set(root, paths);
  }

  /** The review's part of the end-of-turn steps; `completed` is false for errors and stops. */
  function turnEnded(sessionId: string, completed: boolean): void {
    if (runs.isRunning(sessionId)) {
      void runs.finish(sessionId, completed);
      return;
    }
    const paths = changed.get(sessionId);
    let changedFiles = paths !== undefined;
    changed.delete(sessionId);
    const waiting = queue.get(sessionId);
    const all = new Set(completed ? waiting : []);
    for (const path of paths ?? []) all.add(path);
    if (completed && waiting) {
      changedFiles = true;
      queue.delete(sessionId);
    }
    const reviewed =
      completed &&
      changedFiles &&
      deps.autoReviewOn() &&
      hasReviewer() &&
      !(sessionId in get().sessionParents);
    if (!reviewed) {
      if (waiting && !queue.has(sessionId)) deps.setPhase(sessionId, null);
      return;
    }
    if (slot.underReview !== null) {
      if (!queue.has(sessionId)) queue.set(sessionId, [...all]);
      deps.setPhase(sessionId, 'queued');
      return;
    }
    void runs.start(sessionId, [...all]);
  }

  async function cancelAutoReview(sessionId: string): Promise<void> {
    queue.delete(sessionId);
    if (!(await runs.cancel(sessionId)) && slot.underReview === sessionId) {
      slot.underReview = null;
      goOn();
    }
    deps.setPhase(sessionId, null);
  }

  async function setAutoReview(on: boolean): Promise<void> {
    deps.saveAutoReview(on);
    if (on) return;
    const parents = [...queue.keys(), ...runs.parents()];
    await Promise.all(parents.map((sessionId) => cancelAutoReview(sessionId)));
    goOn();
  }

  function recheckReview(sessionId: string, findings: readonly Finding[]): boolean {
    if (findings.length === 0 || slot.underReview !== null || runs.count() > 0) return false;
    if (sessionId in get().runningSessions || !hasReviewer()) return false;
    void runs.start(sessionId, [], findings);
    return true;
  }

  return {
    noteEvent,
    turnEnded,
    cancelAutoReview,
    setAutoReview,
    recheckReview,
    /** A fork still reviewing: its events do not mark it running, feed no watcher, count no write. */
    isRunningReview: runs.isRunning,
    /** A fork whose review ended or was abandoned: its events are dropped. */
    isFinishedReview: runs.isFinished,
    /** The server's report of a stored result: it lands on the shown result without a turn. */
    isResultEcho: runs.isResultEcho,
  };
}

export type BackgroundReviewer = ReturnType<typeof createBackgroundReviewer>;
