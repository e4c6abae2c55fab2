// The back end's commands for the artifacts index: searching it, and each artifact's versions,
// history, lockfile and comparisons.
import { withQuery } from '../core/gatewayAddress';
import { answer, call, failWith, rejectWith, type Outside } from './channel';
import { emptyList, type Json, type List } from './commandFallbacks';
import { gatewayGet } from './gateway';
import { runMode } from './runMode';

export interface ArtifactsQuery {
  search: string;
  offset?: number;
  limit?: number;
  scope: Json;
}

export async function queryArtifacts(query: ArtifactsQuery): Promise<Json> {
  const sent = {
    search: query.search,
    offset: query.offset ?? 0,
    limit: query.limit ?? 50,
    scope: query.scope,
  };
  if (runMode.browserMode) {
    const path = withQuery('/v1/artifacts/query', [['q', JSON.stringify(sent)]]);
    return (await gatewayGet(path)) ?? { rows: [], total: 0 };
  }
  return call<Json>('query_artifacts_cmd', { query: sent }, answer({ rows: [], total: 0 }));
}

async function artifactList(
  command: 'artifact_versions_cmd' | 'artifact_history_cmd',
  route: string,
  workspace: string,
  path: string,
) {
  if (runMode.browserMode) {
    const listed = await gatewayGet(
      withQuery(route, [
        ['workspace', workspace],
        ['path', path],
      ]),
    );
    return (listed as List | null) ?? [];
  }
  return call<List>(command, { workspace, path }, emptyList());
}

export const artifactVersions = (workspace: string, path: string) =>
  artifactList('artifact_versions_cmd', '/v1/artifacts/versions', workspace, path);
export const artifactHistory = (workspace: string, path: string) =>
  artifactList('artifact_history_cmd', '/v1/artifacts/history', workspace, path);

/** The gateway answers null or an empty text where the command would fail. */
async function artifactRequired(
  route: string,
  query: [string, string][],
  missing: string,
  desktop: (outside: Outside<never>) => Promise<Json>,
): Promise<Json> {
  if (runMode.browserMode) {
    const answered = await gatewayGet(withQuery(route, query));
    if (answered == null || answered === '') failWith(missing);
    return answered;
  }
  return desktop(rejectWith(missing));
}

export const artifactEnvLockfile = (workspace: string, hash: string) =>
  artifactRequired(
    '/v1/artifacts/env-lockfile',
    [
      ['workspace', workspace],
      ['hash', hash],
    ],
    'lockfile unavailable',
    (outside) => call<Json>('artifact_env_lockfile_cmd', { workspace, hash }, outside),
  );
export const artifactSnapshotPath = (workspace: string, path: string, version: number) =>
  artifactRequired(
    '/v1/artifacts/snapshot',
    [
      ['workspace', workspace],
      ['path', path],
      ['version', String(version)],
    ],
    'saved version unavailable',
    (outside) => call<Json>('artifact_snapshot_path_cmd', { workspace, path, version }, outside),
  );
export const artifactCompare = (workspace: string, path: string, version: number) =>
  artifactRequired(
    '/v1/artifacts/compare',
    [
      ['workspace', workspace],
      ['path', path],
      ['version', String(version)],
    ],
    'comparison unavailable',
    (outside) => call<Json>('artifact_compare_cmd', { workspace, path, version }, outside),
  );
