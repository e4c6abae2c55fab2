// Turns the agent's event stream into provenance versions, run records and workspace snapshots.
// The recording calls are started, never awaited: a slow back end must not hold up the thread.
import type { AgentEvent } from './agentConnection';
import type { ProvenanceRecord, RunRecord } from '../bridge/commands';
import {
  provenanceFromToolCall,
  runFromToolCall,
  type ProvenanceEntry,
  type RunCandidate,
  type ToolEvent,
} from './recordingRules';

export const REMEMBERED_KEYS = 4000;

/** What the recorder reads from the session store at the moment an event arrives. */
export interface RecorderContext {
  defaultModel: () => string | null;
  /** A background review that is still running: its files count, its commands and idles do not. */
  isReviewSession: (sessionId: string) => boolean;
  /** The user stopped this session's turn; the store forgets that when the next turn starts. */
  wasInterrupted: (sessionId: string) => boolean;
  sessionTitle: (sessionId: string) => string | undefined;
}

/** A run or a version the back end refused to record, and its answer. */
export interface UnrecordedWork {
  sessionId: string;
  kind: 'run' | 'version';
  /** The run's command or the version's path. */
  subject: string;
  reason: string;
}

/**
 * The back-end calls; the two record calls never fail, log their own outcome and answer why they
 * did not record, or null.
 */
export interface RecorderBackend {
  recordProvenance: (record: ProvenanceRecord) => Promise<string | null>;
  recordRun: (run: RunRecord) => Promise<string | null>;
  /** Says what was lost: a refused record is gone, and only the user can mend its cause. */
  unrecorded: (work: UnrecordedWork) => void;
  /** The file's text as it is now, or null when it cannot be read as text. */
  readFile: (path: string) => Promise<string | null>;
  commitWorkspaceSnapshot: (message: string) => Promise<unknown>;
  log: (line: string) => void;
  errorText: (error: unknown) => string;
}

/** Insertion-ordered keys; the oldest go first once the set is full. */
export class RememberedKeys {
  private readonly keys = new Set<string>();
  constructor(private readonly limit = REMEMBERED_KEYS) {}
  has(key: string): boolean {
    return this.keys.has(key);
  }
  add(key: string): void {
    this.keys.add(key);
    for (const oldest of this.keys) {
      if (this.keys.size <= this.limit) break;
      this.keys.delete(oldest);
    }
  }
}

export function createAutoRecorder(
  backend: RecorderBackend,
  context: RecorderContext,
): (event: AgentEvent) => void {
  const recordedFiles = new RememberedKeys();
  const recordedRuns = new RememberedKeys();

  async function snapshot(sessionId: string): Promise<void> {
    const title = context.sessionTitle(sessionId) || sessionId;
    try {
      const made = await backend.commitWorkspaceSnapshot(`Snapshot session changes (${title})`);
      if (made === true) backend.log(`git snapshot ✓ ${sessionId}`);
    } catch (error) {
      backend.log(`git snapshot skipped for ${sessionId}: ${backend.errorText(error)}`);
    }
  }

  /** The version holds the file as the finished tool left it, not what the call carried. */
  async function recordVersion(entry: ProvenanceEntry, sessionId: string): Promise<void> {
    const model = context.defaultModel();
    const onDisk = await backend.readFile(entry.path).catch(() => null);
    const version = onDisk === null ? entry : { ...entry, content: onDisk, diff: undefined };
    const reason = await backend.recordProvenance({ ...version, sessionId, model });
    if (reason !== null)
      backend.unrecorded({ sessionId, kind: 'version', subject: entry.path, reason });
  }

  async function recordRunOf(run: RunCandidate, sessionId: string): Promise<void> {
    const reason = await backend.recordRun({ ...run, sessionId, model: context.defaultModel() });
    if (reason !== null)
      backend.unrecorded({ sessionId, kind: 'run', subject: run.command, reason });
  }

  function toolUpdated(event: ToolEvent): void {
    for (const entry of provenanceFromToolCall(event)) {
      // Remembered before the call starts, so a repeat of the event while it is in flight is skipped.
      const key = `${event.callId}:${entry.path}`;
      if (recordedFiles.has(key)) continue;
      recordedFiles.add(key);
      void recordVersion(entry, event.sessionId);
    }
    if (context.isReviewSession(event.sessionId) || recordedRuns.has(event.callId)) return;
    const run = runFromToolCall(event);
    if (!run) return;
    recordedRuns.add(event.callId);
    void recordRunOf(run, event.sessionId);
  }

  return (event) => {
    if (event.type === 'tool.updated') toolUpdated(event);
    else if (event.type === 'session.idle') {
      const { sessionId } = event;
      if (context.isReviewSession(sessionId) || context.wasInterrupted(sessionId)) return;
      void snapshot(sessionId);
    }
  };
}
