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
}

/** Never fails: the outcome goes to the debug log, and a failure is not retried. */
export async function recordProvenance(record: ProvenanceRecord): Promise<void> {
  if (!shellBridge()) return;
  const args = {
    path: record.path,
    tool: record.tool,
    content: record.content ?? null,
    diff: record.diff ?? null,
    log: record.log ?? null,
    sessionId: record.sessionId ?? null,
    model: record.model ?? null,
  };
  try {
    await call<Json>('record_provenance', args, nothing);
    void logDebug(`provenance ✓ ${record.path}`);
  } catch (error) {
    void logDebug(`provenance FAILED for ${record.path}: ${maskSecrets(errorText(error))}`);
  }
}

/** Fails with the back end's error: a failed query is not an empty history. */
export const listProvenance = (path: string) =>
  call<List>('list_provenance', { path }, emptyList());
export const readEnvLockfile = (hash: string) =>
  orElse(call<Json>('read_env_lockfile', { hash }, nil()), null);
