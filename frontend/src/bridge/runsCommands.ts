// The back end's commands for the runs index and workspace snapshots.
import { maskSecrets } from '../core/maskSecrets';
import { withQuery } from '../core/gatewayAddress';
import { answer, call, errorText, listenEvent, nothing, orElse } from './channel';
import { nil, type Json } from './commandFallbacks';
import type { JsonObject } from './commandArgs.generated';
import { gatewayGet } from './gateway';
import { runMode, shellBridge } from './runMode';
import { logDebug } from './shellCommands';
import { isObject } from '../core/jsonShape';

export interface RunRecord {
  command: string;
  log?: string | null;
  startedAt?: number | null;
  endedAt?: number | null;
  status: 'ok' | 'failed';
  surface?: string | null;
  sessionId?: string | null;
  model?: string | null;
}

/** Why the outputs a recorded run names got no version, or null when every one did. */
function unversionedReason(recorded: Json): string | null {
  const outputs = (recorded as { unversioned?: { path: string; reason: string }[] } | null)
    ?.unversioned;
  if (!Array.isArray(outputs) || outputs.length === 0) return null;
  return outputs.map((output) => `${output.path}: ${output.reason}`).join('; ');
}

/**
 * Never fails, as `recordProvenance`: answers why the run or some of its outputs' versions were
 * not recorded, or null; the logged command is cut to 60 characters.
 */
export async function recordRun(run: RunRecord): Promise<string | null> {
  if (!shellBridge()) return null;
  const args = {
    command: run.command,
    log: run.log ?? null,
    startedAt: run.startedAt ?? null,
    endedAt: run.endedAt ?? null,
    status: run.status,
    surface: run.surface ?? null,
    sessionId: run.sessionId ?? null,
    model: run.model ?? null,
  };
  try {
    const recorded = await call<Json>('record_run', args, nothing);
    const unversioned = unversionedReason(recorded ?? null);
    if (unversioned !== null) {
      const reason = maskSecrets(unversioned);
      void logDebug(`run recorded without versions for ${run.command.slice(0, 60)}: ${reason}`);
      return reason;
    }
    void logDebug(`run ✓ ${run.command.slice(0, 60)}`);
    return null;
  } catch (error) {
    const reason = maskSecrets(errorText(error));
    void logDebug(`run FAILED for ${run.command.slice(0, 60)}: ${reason}`);
    return reason;
  }
}

export interface RunsQueryResult {
  rows: Json[];
  total: number;
  facets: { status: Json[]; surface: Json[] };
}

const emptyRunsResult = (): RunsQueryResult => ({
  rows: [],
  total: 0,
  facets: { status: [], surface: [] },
});

/** Fails with the back end's error: a failed query is not an empty list. */
export async function queryRuns(query: JsonObject): Promise<RunsQueryResult> {
  if (runMode.browserMode) {
    const path = withQuery('/v1/runs/query', [['q', JSON.stringify(query)]]);
    const result = (await gatewayGet(path)) as RunsQueryResult | null;
    return result ?? emptyRunsResult();
  }
  return call('query_runs_cmd', { query }, answer(emptyRunsResult()));
}

export async function readRunLog(hash: string): Promise<Json> {
  if (runMode.browserMode)
    return orElse(gatewayGet(withQuery('/v1/runs/log', [['hash', hash]])), null);
  return orElse(call<Json>('read_run_log', { hash }, nil()), null);
}

export const commitWorkspaceSnapshot = (message: string) =>
  call<Json>('commit_workspace_snapshot', { message }, answer(false));

/** Why the workspace is snapshotted every so often instead of as it changes. */
export interface WatchNotice {
  folder: string;
  reason: string;
  periodSeconds: number;
}

const readWatchNotice = (value: unknown): WatchNotice | null => {
  if (!isObject(value)) return null;
  const { folder, reason, periodSeconds } = value as Partial<Record<keyof WatchNotice, unknown>>;
  return typeof folder === 'string' &&
    typeof reason === 'string' &&
    typeof periodSeconds === 'number'
    ? { folder, reason, periodSeconds }
    : null;
};

/** The notice given before the page listened, if any. */
export const workspaceWatchNotice = () =>
  orElse(call<Json>('workspace_watch_notice_cmd', {}, answer(null)), null).then(readWatchNotice);

/** Notices given from now on. */
export const onWatchNotice = (handler: (notice: WatchNotice) => void) =>
  listenEvent('workspace:watch-notice', (event) => {
    const notice = readWatchNotice(event.payload);
    if (notice) handler(notice);
  });
