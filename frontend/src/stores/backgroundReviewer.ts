// After a turn that changed files, a fork of the conversation is handed to the "reviewer" agent;
// its findings go back into the reviewed conversation, right after the reviewed turn. One review
// runs at a time; the others wait in a queue. Built over its dependencies so that the queue and
// the placement of the result can be tested without a page.
import type { AgentEvent } from '../agent/agentConnection';
import type { AgentServerClient } from '../agent/agentServerClient';
import { RememberedKeys } from '../agent/autoRecorder';
import type { MessageRecord } from '../agent/records';
import { provenanceFromToolCall, type ToolEvent } from '../agent/recordingRules';
import type { Finding, ReviewerBlock } from '../agent/reviewParser';
import type { Thread } from '../agent/threadBlocks';
import type { ReviewPhase } from './backgroundReviews';
import { without, type StoreAccess } from './sessionFields';

export const REVIEWER_AGENT = 'reviewer';
export const NO_CHECKPOINT = 'The completed checkpoint has no assistant message id';
/** A review that has not ended by then is stopped, so that the reviews after it can run. */
export const REVIEW_TIME_LIMIT_MS = 20 * 60 * 1000;

export const REVIEW_PROMPT =
  'Review the work just completed in this workspace and report findings. Follow your output contract exactly: a short summary, then one `review` fenced block as the last thing in the message.';
export const RECHECK_PROMPT =
  'Re-check the findings an earlier review left open, against the workspace as it is now. Read the files again; do not rely on the earlier review or on what the conversation says was fixed. Report every finding below once, with the same title: level `ok` when it is resolved, with what you observed that resolves it, or its original level when it is still open, with the current evidence. Add no new findings. Follow your output contract exactly: a short summary, then one `review` fenced block as the last thing in the message.';

const WRITE_TOOLS = new Set([
  'write',
  'create',
  'edit',
  'str_replace_editor',
  'apply_patch',
  'patch',
  'multiedit',
]);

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

export function reviewPrompt(paths: readonly string[]): string {
  if (paths.length === 0) return REVIEW_PROMPT;
  return [
    REVIEW_PROMPT,
    '',
    'Checkpoint files reported by the completed turn:',
    ...paths.map((path) => `- ${path}`),
    'Review this checkpoint only. Do not treat an absent Git HEAD or baseline as a finding by itself.',
  ].join('\n');
}

export function recheckPrompt(findings: readonly Finding[]): string {
  const lines = findings.map(
    (finding) =>
      `- [${finding.level}] ${finding.title}` +
      (finding.evidence ? ` (evidence: ${finding.evidence})` : ''),
  );
  return [RECHECK_PROMPT, '', 'Findings to re-check:', ...lines].join('\n');
}

/** A part id that sorts after the parts the server made before now, and names the fork. */
export function resultPartId(now: number, forkId: string): string {
  const time = (now * 4096).toString(16).padStart(12, '0').slice(-12);
  const fork = forkId
    .replace(/[^A-Za-z0-9]/g, '')
    .slice(-14)
    .padStart(14, '0');
  return `prt_${time}${fork}`;
}

export function resultText(block: ReviewerBlock): string {
  return '```review\n' + JSON.stringify({ findings: block.findings, note: block.note }) + '\n```';
}

/** The thread with the result placed before the first user message after the reviewed turn. */
export function withResult(
  thread: Thread,
  block: ReviewerBlock,
  userMessageID: string | undefined,
  partId: string,
): Thread {
  const reviewed =
    userMessageID === undefined
      ? -1
      : thread.blocks.findIndex((b) => b.kind === 'user' && b.messageID === userMessageID);
  const nextUser =
    reviewed < 0 ? -1 : thread.blocks.findIndex((b, at) => at > reviewed && b.kind === 'user');
  const at = nextUser < 0 ? thread.blocks.length : nextUser;
  const index: Record<string, number> = {};
  for (const [key, position] of Object.entries(thread.index))
    index[key] = position >= at ? position + 1 : position;
  index[`review:${partId}`] = at;
  return {
    ...thread,
    blocks: [...thread.blocks.slice(0, at), block, ...thread.blocks.slice(at)],
    index,
  };
}

function lastIndex<T>(list: readonly T[], test: (item: T) => boolean, before = list.length) {
  for (let at = before - 1; at >= 0; at--) if (test(list[at]!)) return at;
  return -1;
}

function lastReviewerBlock(thread: Thread | undefined): ReviewerBlock | undefined {
  const blocks = thread?.blocks ?? [];
  const found = blocks[lastIndex(blocks, (block) => block.kind === 'reviewer')];
  return found?.kind === 'reviewer' ? found : undefined;
}

function changedPaths(event: ToolEvent): string[] {
  const input = event.input as { filePath?: unknown; path?: unknown } | undefined;
  const named = input?.filePath ?? input?.path;
  return [
    ...(typeof named === 'string' && named !== '' ? [named] : []),
    ...provenanceFromToolCall(event).map((entry) => entry.path),
  ];
}

export function createBackgroundReviewer(deps: ReviewerDeps) {
  const { get, set, log } = deps;
  /** Sessions waiting for their review, with the paths their turns changed. */
  const queue = new Map<string, string[]>();
  let underReview: string | null = null;
  const running = new Map<string, RunningReview>();
  const cancelled = new Set<string>();
  /** Forks whose review ended: their late events are dropped. */
  const finished = new RememberedKeys();
  /** Parent and part id of each stored result, to know its echo from the server. */
  const storedResults = new RememberedKeys();
  /** Root sessions whose current turn wrote files, with the paths. */
  const changed = new Map<string, Set<string>>();

  const hasReviewer = () =>
    get().agents.some(
      (agent) =>
        typeof agent === 'object' &&
        agent !== null &&
        (agent as { name?: unknown }).name === REVIEWER_AGENT,
    );

  const wanted = (sessionId: string, findings: readonly Finding[] | undefined) =>
    (deps.autoReviewOn() || findings !== undefined) && underReview === sessionId;

  function goOn(): void {
    if (!deps.autoReviewOn()) {
      for (const sessionId of queue.keys()) deps.setPhase(sessionId, null);
      queue.clear();
      return;
    }
    if (underReview !== null) return;
    const first = queue.entries().next();
    if (first.done) return;
    const [sessionId, paths] = first.value;
    queue.delete(sessionId);
    void start(sessionId, paths);
  }

  function giveUp(sessionId: string): void {
    if (underReview === sessionId) underReview = null;
    deps.setPhase(sessionId, null);
    goOn();
  }

  function adoptFork(parent: string, fork: string): void {
    const state = get();
    const folder = state.sessions.find((session) => session.id === parent)?.directory;
    const now = deps.now();
    const listed = state.sessions.some((session) => session.id === fork);
    set({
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

  async function start(sessionId: string, paths: string[], findings?: readonly Finding[]) {
    const client = deps.clientFor(sessionId);
    if (!client) {
      goOn();
      return;
    }
    deps.setPhase(sessionId, 'running');
    underReview = sessionId;
    let fork: string | undefined;
    try {
      const messages: MessageRecord[] = await client.getMessages(sessionId);
      const checkpointAt = lastIndex(messages, (m) => m.role === 'assistant' && m.id !== '');
      if (checkpointAt < 0) throw new Error(NO_CHECKPOINT);
      const checkpoint = messages[checkpointAt]!.id;
      const forkPoint = messages.slice(checkpointAt + 1).find((m) => m.id !== '')?.id;
      const userMessageID =
        messages[lastIndex(messages, (m) => m.role === 'user' && m.id !== '', checkpointAt)]?.id;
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
      adoptFork(sessionId, forkId);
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
    if (underReview === review.parent) underReview = null;
    const userCancelled = cancelled.delete(fork);
    const state = get();
    const result: ReviewerBlock | undefined = userCancelled
      ? undefined
      : (lastReviewerBlock(state.threads[fork]) ?? {
          kind: 'reviewer',
          findings: [],
          note: completed ? deps.texts().noResult : deps.texts().incomplete,
        });
    const partId = resultPartId(deps.now(), fork);
    if (result) storedResults.add(`${review.parent}:${partId}`);
    const threads = without(state.threads, fork);
    const parentThread = threads[review.parent];
    if (result && parentThread)
      threads[review.parent] = withResult(parentThread, result, review.userMessageID, partId);
    const gone = (entry: { sessionId: string }) => entry.sessionId !== fork;
    set({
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

  /** A successful write of a turn that is not itself a review counts for its root session. */
  function noteEvent(event: AgentEvent): void {
    if (event.type !== 'tool.updated' || event.status !== 'success') return;
    if (!WRITE_TOOLS.has(event.tool.toLowerCase()) || running.has(event.sessionId)) return;
    const root = deps.rootOf(event.sessionId);
    const paths = changed.get(root) ?? new Set<string>();
    for (const path of changedPaths(event)) paths.add(path);
    changed.set(root, paths);
  }

  /** The review's part of the end-of-turn steps; `completed` is false for errors and stops. */
  function turnEnded(sessionId: string, completed: boolean): void {
    if (running.has(sessionId)) {
      void finish(sessionId, completed);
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
    if (underReview !== null) {
      if (!queue.has(sessionId)) queue.set(sessionId, [...all]);
      deps.setPhase(sessionId, 'queued');
      return;
    }
    void start(sessionId, [...all]);
  }

  async function cancelAutoReview(sessionId: string): Promise<void> {
    queue.delete(sessionId);
    const fork = [...running].find(([, review]) => review.parent === sessionId)?.[0];
    if (fork !== undefined) {
      cancelled.add(fork);
      await running
        .get(fork)
        ?.client.abortSession(fork)
        .catch(() => undefined);
      await finish(fork, false);
    } else if (underReview === sessionId) {
      underReview = null;
      goOn();
    }
    deps.setPhase(sessionId, null);
  }

  async function setAutoReview(on: boolean): Promise<void> {
    deps.saveAutoReview(on);
    if (on) return;
    const parents = [...queue.keys(), ...[...running.values()].map((review) => review.parent)];
    await Promise.all(parents.map((sessionId) => cancelAutoReview(sessionId)));
    goOn();
  }

  function recheckReview(sessionId: string, findings: readonly Finding[]): boolean {
    if (findings.length === 0 || underReview !== null || running.size > 0) return false;
    if (sessionId in get().runningSessions || !hasReviewer()) return false;
    void start(sessionId, [], findings);
    return true;
  }

  return {
    noteEvent,
    turnEnded,
    cancelAutoReview,
    setAutoReview,
    recheckReview,
    /** A fork still reviewing: its events do not mark it running, feed no watcher, count no write. */
    isRunningReview: (sessionId: string) => running.has(sessionId),
    /** A fork whose review ended or was abandoned: its events are dropped. */
    isFinishedReview: (sessionId: string) => finished.has(sessionId),
    /** The server's report of a stored result: it lands on the shown result without a turn. */
    isResultEcho: (event: AgentEvent) =>
      event.type === 'text.updated' && storedResults.has(`${event.sessionId}:${event.partId}`),
  };
}

export type BackgroundReviewer = ReturnType<typeof createBackgroundReviewer>;
