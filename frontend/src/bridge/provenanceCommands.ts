// The back end's commands for provenance and environment capture.
import { maskSecrets } from '../core/maskSecrets';
import { call, errorText, nothing, orElse } from './channel';
import { emptyList, nil, type Json, type List } from './commandFallbacks';
import { shellBridge } from './runMode';
import { logDebug } from './shellCommands';

export interface ProvenanceRecord {
  path: string;
  tool: string;
  content?: string | null;
  diff?: string | null;
  log?: string | null;
  sessionId?: string | null;
  model?: string | null;
  /** The root scope the path is named in, as a file write names it; none for the agent's paths. */
  root?: string | null;
}

/**
 * Never fails: answers why the version could not be recorded, or null. The outcome also goes to
 * the debug log, and a failure is not retried.
 */
export async function recordProvenance(record: ProvenanceRecord): Promise<string | null> {
  if (!shellBridge()) return null;
  const args = {
    path: record.path,
    tool: record.tool,
    content: record.content ?? null,
    diff: record.diff ?? null,
    log: record.log ?? null,
    sessionId: record.sessionId ?? null,
    model: record.model ?? null,
    root: record.root ?? null,
  };
  try {
    await call<Json>('record_provenance', args, nothing);
    void logDebug(`provenance ✓ ${record.path}`);
    return null;
  } catch (error) {
    const reason = maskSecrets(errorText(error));
    void logDebug(`provenance FAILED for ${record.path}: ${reason}`);
    return reason;
  }
}

/** Fails with the back end's error: a failed query is not an empty history. */
export const listProvenance = (path: string) =>
  call<List>('list_provenance', { path }, emptyList());
export const readEnvLockfile = (hash: string) =>
  orElse(call<Json>('read_env_lockfile', { hash }, nil()), null);
