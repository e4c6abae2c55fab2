// One wrapper per back-end command. Outside the desktop each answers its fixed fallback; in browser
// mode a few go to the gateway's /v1 routes instead.
import { maskSecrets } from '../core/maskSecrets';
import { withQuery } from '../core/gatewayAddress';
import {
  answer,
  call,
  errorText,
  failWith,
  listenEvent,
  notDesktop,
  nothing,
  orElse,
  rejectWith,
  type Outside,
} from './channel';
import { gatewayGet, gatewayOrigin, gatewayPost } from './gateway';
import type { JsonObject } from './commandArgs.generated';
import { runMode, shellBridge } from './runMode';

type Json = unknown;
type List = Json[];
type Dict = Record<string, Json>;

const nil = (): Outside<null> => answer(null);
const emptyList = (): Outside<List> => answer([]);
const emptyDict = (): Outside<Dict> => answer({});

// Agent runtime

export const startRuntime = () => call<Json>('start_runtime', {}, nil());
export const restartRuntime = () => call<Json>('restart_runtime', {}, nil());
export const runtimeStartedAt = () => call<number>('runtime_started_at', {}, answer(0));
/** The runtime's exit count and last failure text, or null while it has not failed. */
export const runtimeFailure = () =>
  call<{ exits: number; message: string } | null>('runtime_failure', {}, nil());
export const runtimePassword = () => call<string | null>('runtime_password', {}, nil());
export const takeConfigQuarantineNotice = () =>
  call<Json>('take_config_quarantine_notice', {}, nil());
export const getProxySetting = () => call<Json>('get_proxy_setting', {}, nil());
/** Whether the folder's own agent configuration may start its programs, and which they are. */
export interface FolderAgentTrust {
  trusted: boolean;
  programs: string[];
}
export const folderAgentTrust = (directory: string) =>
  call<FolderAgentTrust>(
    'folder_agent_trust',
    { directory },
    answer({ trusted: true, programs: [] }),
  );
export const trustFolder = (directory: string) => call<null>('trust_folder', { directory }, nil());
/** The back end reads `url` only in the custom mode but always requires it: none is empty. */
export const setProxySetting = (mode: string, url: string | null) =>
  call<void>('set_proxy_setting', { mode, url: url ?? '' }, nothing);

// Application shell

/** One debug line; never fails and sends nothing outside the desktop. */
export function logDebug(message: string): Promise<void> {
  const bridge = shellBridge();
  if (!bridge) return Promise.resolve();
  return call<void>('log_debug', { message }, nothing).catch(() => undefined);
}

// Workspace, projects and files

export const workspacePath = () => orElse(call<string | null>('workspace_path', {}, nil()), null);

export function workspaceBase(): Promise<string | null> {
  if (runMode.browserMode)
    return orElse(gatewayGet('/v1/artifacts/base') as Promise<string | null>, null);
  return orElse(call<string | null>('workspace_base', {}, nil()), null);
}

export const setWorkspace = (path: string) => call<Json>('set_workspace', { path }, notDesktop);
export const setWorkspaceBase = (path: string) =>
  call<Json>('set_workspace_base', { path }, notDesktop);
export const openWorkspaceBase = () => call<void>('open_workspace_base', {}, nothing);
export const newDatedWorkspace = (name: string) =>
  call<Json>('new_dated_workspace', { name }, notDesktop);
export const markSession = (sessionId: string) =>
  call<void>('mark_session', { sessionId }, nothing);

export async function listProjects(): Promise<List> {
  if (runMode.browserMode) return ((await gatewayGet('/v1/projects')) as List | null) ?? [];
  return call<List>('list_projects', {}, emptyList());
}

export async function createProject(name: string): Promise<Json> {
  if (runMode.browserMode) {
    const created = await gatewayPost('/v1/projects', { name });
    if (created == null) failWith('the gateway did not return the new project');
    return created;
  }
  return call<Json>('create_project', { name }, notDesktop);
}

export const importProject = (path: string, mode: string) =>
  call<Json>('import_project', { path, mode }, notDesktop);
export const renameProject = (id: string, name: string) =>
  call<Json>('rename_project', { id, name }, notDesktop);
export const openProjectFolder = (id: string) =>
  call<void>('open_project_folder', { id }, notDesktop);
export const setProjectPinned = (id: string, pinned: boolean) =>
  call<Json>('set_project_pinned', { id, pinned }, notDesktop);
export const deleteProject = (id: string) => call<Json>('delete_project', { id }, notDesktop);
export const pickFolder = () => call<string | null>('pick_folder', {}, nil());
export const installExample = (name: string) => call<Json>('install_example', { name }, notDesktop);
export const addFilesToWorkspace = () => call<List>('add_files_to_workspace', {}, emptyList());
export const addTextToWorkspace = (filename: string, content: string) =>
  call<Json>('add_text_to_workspace', { filename, content }, notDesktop);
export const addBinaryToWorkspace = (filename: string, base64: string) =>
  call<Json>('add_binary_to_workspace', { filename, base64 }, notDesktop);
export const addPathsToWorkspace = (paths: string[]) =>
  call<List>('add_paths_to_workspace', { paths }, emptyList());
export const discardWorkspaceFile = (name: string) =>
  call<void>('discard_workspace_file', { name }, nothing);

export type SaveResult =
  { kind: 'saved'; path: string } | { kind: 'canceled' } | { kind: 'not-desktop' };

// A documented command wrapper that no screen calls yet; kept so the bridge's set stays whole.
export async function saveTextFile(filename: string, content: string): Promise<SaveResult> {
  if (!shellBridge()) return { kind: 'not-desktop' };
  const path = await call<string | null>('save_text_file', { filename, content }, nil());
  return path == null ? { kind: 'canceled' } : { kind: 'saved', path };
}

export const writeExportFile = (directory: string, name: string, contents: string) =>
  call<Json>(
    'write_export_file',
    { directory, name, contents },
    rejectWith('Exporting needs the desktop app'),
  );
export const readArtifact = (path: string, root: string | null) =>
  call<Json>('read_artifact', { path, root }, nil());
export const readDetachedArtifact = (directory: string, path: string) =>
  call<Json>('read_detached_artifact', { directory, path }, notDesktop);

export async function previewUrl(
  path: string,
  root: string | null,
  dir?: string | null,
): Promise<string | null> {
  if (runMode.browserMode) {
    try {
      const answered = (await gatewayGet(
        withQuery('/v1/fs/ticket', [
          ['path', path],
          ['root', root],
          ['dir', dir],
        ]),
      )) as { ticket?: unknown } | null;
      const ticket = answered?.ticket;
      if (typeof ticket !== 'string' || ticket === '') return null;
      return `${gatewayOrigin()}/v1/fs/read?ticket=${encodeURIComponent(ticket)}`;
    } catch {
      return null;
    }
  }
  return call<string | null>('preview_url', { path, root }, nil());
}

export const previewDetachedUrl = (directory: string, path: string) =>
  call<string>('preview_detached_url', { directory, path }, notDesktop);

const resolvedArtifacts = new Map<string, Promise<string>>();

/** Shared per path while pending; a failed lookup is forgotten so the next call asks again. */
export function resolveArtifact(path: string): Promise<string> {
  const cached = resolvedArtifacts.get(path);
  if (cached) return cached;
  const pending = call<string>('resolve_artifact', { path }, answer(path));
  resolvedArtifacts.set(path, pending);
  pending.catch(() => {
    if (resolvedArtifacts.get(path) === pending) resolvedArtifacts.delete(path);
  });
  return pending;
}

/** Called when the connection finds a different active workspace. */
export function clearResolvedArtifacts(): void {
  resolvedArtifacts.clear();
}

export const openPath = (path: string, root: string | null) =>
  call<void>('open_path', { path, root }, nothing);
export const revealPath = (path: string, root: string | null) =>
  call<void>('reveal_path', { path, root }, nothing);
export const absolutePath = (path: string, root: string | null) =>
  call<string | null>('absolute_path', { path, root }, nil());

export async function probeLargeFile(path: string, root: string | null): Promise<Json> {
  const text = await call<string | null>('probe_large_file', { path, root }, nil());
  if (typeof text !== 'string') return text;
  try {
    return JSON.parse(text) as Json;
  } catch (error) {
    failWith(errorText(error));
  }
}

export const listNotebooks = (root: string | null) =>
  call<List>('list_notebooks', { root }, emptyList());

export async function listDir(
  rel: string,
  root: string | null,
  dir?: string | null,
): Promise<List> {
  if (runMode.browserMode) {
    try {
      const listed = await gatewayGet(
        withQuery('/v1/fs/list', [
          ['path', rel],
          ['root', root],
          ['dir', dir],
        ]),
      );
      return Array.isArray(listed) ? (listed as List) : [];
    } catch {
      return [];
    }
  }
  return call<List>('list_dir', { rel, root }, emptyList());
}

export const writeWorkspaceFile = (path: string, content: string, root: string | null) =>
  call<Json>('write_workspace_file', { path, content, root }, notDesktop);

const EMPTY_LOCATION_TTL_MS = 5000;
const locatedPaths = new Map<string, Promise<string | null>>();

/** A found path is kept for the page's life; an empty answer only briefly, as the file may appear. */
export function locateLocalPath(path: string, cwd: string | null): Promise<string | null> {
  const key = JSON.stringify([cwd, path]);
  const cached = locatedPaths.get(key);
  if (cached) return cached;
  const pending = orElse(call<string | null>('locate_local_path', { path, cwd }, nil()), null);
  locatedPaths.set(key, pending);
  void pending.then((found) => {
    if (!found)
      setTimeout(() => {
        if (locatedPaths.get(key) === pending) locatedPaths.delete(key);
      }, EMPTY_LOCATION_TTL_MS);
  });
  return pending;
}

/** Opens http(s) addresses only: the system's opener would run anything else. */
export function openExternal(url: string): void {
  if (!/^https?:\/\//i.test(url)) return;
  if (shellBridge()) {
    call<void>('open_url', { url }, nothing).catch(() => undefined);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}

// Agent configuration and knowledge

export async function getApprovalMode(): Promise<'approve' | 'full'> {
  const mode = await call<Json>('get_approval_mode', {}, answer('approve'));
  return mode === 'full' ? 'full' : 'approve';
}

export const setApprovalMode = (mode: 'approve' | 'full') =>
  call<void>('set_approval_mode', { mode }, nothing);
export const getAgentModels = () => call<Dict>('get_agent_models', {}, emptyDict());
export const setAgentModel = (agent: string, model: string) =>
  call<void>('set_agent_model', { agent, model }, nothing);
export const getAgentVariants = () => call<Dict>('get_agent_variants', {}, emptyDict());
export const setAgentVariant = (agent: string, variant: string) =>
  call<void>('set_agent_variant', { agent, variant }, nothing);
export const removeConfigEntry = (section: string, key: string) =>
  call<void>('remove_config_entry', { section, key }, notDesktop);
export const readMemory = (scope: string, directory?: string | null) =>
  call<string>('read_memory', { scope, directory: directory ?? null }, answer(''));
export const writeMemory = (scope: string, directory: string | null, text: string) =>
  call<void>('write_memory', { scope, directory, text }, nothing);
export const appendMemory = (scope: string, directory: string | null, text: string) =>
  call<void>('append_memory', { scope, directory, text }, nothing);
export const getMemoryEnabled = () => call<boolean>('get_memory_enabled', {}, answer(false));
export const setMemoryEnabled = (enabled: boolean) =>
  call<void>('set_memory_enabled', { enabled }, nothing);
export const readSkillMarkdown = (location: string) =>
  call<{ content: string; editable: boolean }>('read_skill_markdown', { location }, notDesktop);
export const saveSkillMarkdown = (location: string, content: string) =>
  call<void>('save_skill_markdown', { location, content }, notDesktop);
export const installSkillMarkdown = (text: string) =>
  call<string>('install_skill_markdown', { text }, notDesktop);
export const workspaceSkillNames = () => call<string[]>('workspace_skill_names', {}, answer([]));
export const adoptWorkspaceSkills = (known: string[]) =>
  call<string[]>('adopt_workspace_skills', { known }, answer([]));
export const goalState = (sessionId: string) =>
  orElse(call<Json>('goal_state', { sessionId }, nil()), null);
export const goalUpdate = (sessionId: string, action: string) =>
  call<Json>('goal_update', { sessionId, action }, nil());

export async function zenModels(): Promise<string[]> {
  if (runMode.browserMode) {
    const answered = (await gatewayGet('/v1/zen-models')) as { models?: string[] } | null;
    return answered?.models ?? [];
  }
  return call<string[]>('zen_models', {}, answer([]));
}

export const syncCheckDir = (dir: string) => call<void>('sync_check_dir', { dir }, notDesktop);
export const syncListMirror = (dir: string) => call<List>('sync_list_mirror', { dir }, notDesktop);
export const syncExportSession = (
  sessionId: string,
  dir: string,
  previousHash: string | null,
  asNew: boolean,
) => call<Json>('sync_export_session', { sessionId, dir, previousHash, asNew }, notDesktop);
export const syncImportSession = (dir: string, sessionId: string, replace: boolean) =>
  call<Json>('sync_import_session', { dir, sessionId, replace }, notDesktop);

// Notebook kernels and Python environments

export const kernelExecute = (
  code: string,
  language: string | null,
  notebook: string | null,
  root: string | null,
) => call<Json>('kernel_execute', { code, language: language ?? 'python', notebook, root }, nil());
export const kernelReset = (
  language: string | null,
  notebook: string | null,
  root: string | null,
) => call<void>('kernel_reset', { language, notebook, root }, nothing);
export const jupyterStatus = () => call<Json>('jupyter_status', {}, nil());
export const setupJupyter = () => call<Json>('setup_jupyter', {}, notDesktop);
export const startJupyter = () => call<Json>('start_jupyter', {}, notDesktop);
export const pythonInterpreter = () => call<Json>('python_interpreter', {}, nil());
export const setPythonPath = (path: string | null) =>
  call<Json>('set_python_path', { path }, notDesktop);
export const getMirrorSetting = () => call<Json>('get_mirror_setting', {}, nil());
/** Both mirrors are always sent; an empty text clears one. */
export const setMirrorSetting = (pypi: string | null, python: string | null) =>
  call<void>('set_mirror_setting', { pypi: pypi ?? '', python: python ?? '' }, nothing);
export const detectTools = () => call<List>('detect_tools', {}, emptyList());

/** The tree part is optional; the token rides in the address JupyterLab expects. */
export async function openInJupyterLab(path: string): Promise<boolean> {
  if (!shellBridge()) return false;
  const status = (await jupyterStatus()) as { installed?: unknown } | null;
  if (!status?.installed) return false;
  const started = (await startJupyter()) as { url?: unknown; token?: unknown } | null;
  if (typeof started?.url !== 'string' || typeof started.token !== 'string') return false;
  const trimmed = path.trim().replace(/^\/+/, '');
  const tree =
    trimmed === '' ? '' : '/tree/' + trimmed.split('/').map(encodeURIComponent).join('/');
  openExternal(`${started.url}/lab${tree}?token=${encodeURIComponent(started.token)}`);
  return true;
}

// Provenance and environment capture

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

// Runs index and workspace snapshots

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

/** Never fails, as `recordProvenance`; the logged command is cut to 60 characters. */
export async function recordRun(run: RunRecord): Promise<void> {
  if (!shellBridge()) return;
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
    await call<Json>('record_run', args, nothing);
    void logDebug(`run ✓ ${run.command.slice(0, 60)}`);
  } catch (error) {
    void logDebug(`run FAILED for ${run.command.slice(0, 60)}: ${maskSecrets(errorText(error))}`);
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

// Local gateway

export const gatewayStatus = () => call<Json>('gateway_status', {}, nil());
export const setGatewayConfig = (
  enabled: boolean,
  lan: boolean,
  mode: string,
  port?: number | null,
) => call<Json>('set_gateway_config', { enabled, lan, mode, port: port ?? null }, nil());
export const regenerateGatewayToken = () => call<Json>('regenerate_gateway_token', {}, nil());
export const acpServerScript = () => call<Json>('acp_server_script', {}, nil());

/** The token check and the connection's workspace; browser mode only. */
export const gatewayWhoami = () => gatewayGet('/v1/whoami');

// Terminals, agent connectors and command-line shim

export const terminalOpen = (id: string, cwd: string | null, cols: number, rows: number) =>
  call<Json>('terminal_open', { id, cwd, cols, rows }, notDesktop);
/** The pair [data event, exit event]. */
export const terminalEventNames = (id: string) =>
  call<[string, string]>('terminal_event_names', { id }, notDesktop);
export const terminalWrite = (id: string, data: string) =>
  call<void>('terminal_write', { id, data }, notDesktop);
export const terminalResize = (id: string, cols: number, rows: number) =>
  call<void>('terminal_resize', { id, cols, rows }, notDesktop);
export const terminalClose = (id: string) =>
  orElse(call<void>('terminal_close', { id }, nothing), undefined);
export const terminalEnvPrune = (open: string[]) =>
  orElse(call<void>('terminal_env_prune', { open }, nothing), undefined);
export const terminalProbe = () => orElse(call<Json>('terminal_probe', {}, nil()), null);

const ACP_IN_BROWSER = 'ACP agents run on the desktop host, not in the browser client';
export const acpStart = (agentId: string, command: string, args: string[]) =>
  call<void>('acp_start', { agentId, command, args }, rejectWith(ACP_IN_BROWSER));
export const acpSend = (agentId: string, line: string) =>
  call<void>('acp_send', { agentId, line }, rejectWith(ACP_IN_BROWSER));
export const acpStop = (agentId: string) =>
  call<void>('acp_stop', { agentId }, rejectWith(ACP_IN_BROWSER));
export const cliShimStatus = () => call<Json>('cli_shim_status', {}, nil());
export const installCliShim = () => call<Json>('install_cli_shim', {}, nil());

// MCP proxy modes, agent browser and computer use

export const detectUserBrowser = () => call<Json>('detect_user_browser', {}, nil());
export const detectChrome = () => orElse(call<Json>('detect_chrome', {}, nil()), null);
export const setupBrowserChrome = () => call<Json>('setup_browser_chrome', {}, notDesktop);
export const agentBrowserBin = () => call<Json>('agent_browser_bin', {}, notDesktop);
export const browserMcpBin = () => call<Json>('browser_mcp_bin', {}, notDesktop);
export const agentBrowserProfiles = () =>
  orElse(call<List>('agent_browser_profiles', {}, emptyList()), []);
export const closeAgentBrowser = () => call<void>('close_agent_browser', {}, nothing);
export const setupScienceMcp = (pkg: string) =>
  call<Json>('setup_science_mcp', { package: pkg }, notDesktop);
export const computerUseStatus = () => call<Json>('computer_use_status', {}, nil());
export const openComputerUsePermissions = (permission?: string | null) =>
  call<void>('open_computer_use_permissions', { permission: permission ?? null }, nothing);

// Remote compute, SSH and system status

export const listSshHosts = () => call<List>('list_ssh_hosts', {}, emptyList());
export const computeMachines = () => call<List>('compute_machines', {}, emptyList());
export const addComputeMachine = (host: string) =>
  call<Json>('add_compute_machine', { host, label: null }, notDesktop);
export const removeComputeMachine = (host: string) =>
  call<Json>('remove_compute_machine', { host }, notDesktop);
export const computeProbe = (host: string) => call<Json>('compute_probe', { host }, notDesktop);
export const computeJobs = (host: string) => call<List>('compute_jobs', { host }, emptyList());
export const computeCancel = (host: string, jobId: string) =>
  call<Json>('compute_cancel', { host, jobId }, notDesktop);
export const sshSharingSupported = () => call<boolean>('ssh_sharing_supported', {}, answer(false));
export const sshSessions = () => call<List>('ssh_sessions', {}, emptyList());
export const sshConnect = (host: string) => call<Json>('ssh_connect', { host }, notDesktop);
export const sshAnswer = (host: string, secret: string) =>
  call<Json>('ssh_answer', { host, secret }, notDesktop);
export const sshDisconnect = (host: string) => call<void>('ssh_disconnect', { host }, nothing);
export const modalStatus = () => call<Json>('modal_status', {}, nil());
export const systemResources = () => call<Json>('system_resources', {}, nil());
export const listeningPorts = () => call<List>('listening_ports', {}, emptyList());
export const awakeHold = (on: boolean) => call<void>('awake_hold', { on }, nothing);

// Account, usage and plan limits

export const tamsuStatus = () => call<Json>('tamsu_status', {}, nil());
export const tamsuDeviceStart = () => call<Json>('tamsu_device_start', {}, notDesktop);
export const tamsuDevicePoll = (deviceCode: string) =>
  call<string>('tamsu_device_poll', { deviceCode }, notDesktop);
export const tamsuSignOut = () => call<void>('tamsu_sign_out', {}, nothing);
const planUsage = () => call<Json>('plan_usage', {}, nil());

/** The usage answer with the plan's rate windows added as `plan` (undefined when they fail). */
export async function agentUsage(todayStartMs: number, weekStartMs: number): Promise<Json> {
  const usage = await call<Dict | null>('agent_usage', { todayStartMs, weekStartMs }, nil());
  if (usage == null || typeof usage !== 'object') return usage;
  const plan = await planUsage().catch(() => undefined);
  return { ...usage, plan };
}

// Back-end events

export function onSetupProgress(
  handler: (payload: { task: string; line: string }) => void,
): () => void {
  return listenEvent<{ task: string; line: string }>('setup-progress', (event) =>
    handler(event.payload),
  );
}
