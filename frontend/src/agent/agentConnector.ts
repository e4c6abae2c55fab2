// Builds the one client to the agent server and connects it, handing its status to the store.
import { FOLDER_NOT_TRUSTED } from '../core/folderTrust';
import type { AgentStatus } from './agentConnection';
import type { AgentServerClient } from './agentServerClient';
import type { StatusHold } from './connectionHold';
import type { ApprovalMode, ConnectionDeps } from './connectionTypes';

/** Shared with the retry loop: how many loops are waiting, and why the last connect failed. */
export interface ConnectProgress {
  loopsInFlight: number;
  lastFailure: string | null;
}

export interface AgentConnector {
  connect: () => Promise<void>;
  client: () => AgentServerClient | null;
}

/** Puts where to connect into the store and returns the password to connect with. */
async function loadConnectionTarget(deps: ConnectionDeps): Promise<string | undefined> {
  const { backend, get, set } = deps;
  if (deps.mode.browserMode) {
    const serverUrl = backend.pageOrigin();
    const password = backend.gatewayToken() ?? undefined;
    let workspace: string | null = null;
    let webReadOnly = false;
    try {
      const who = await backend.whoami();
      if (who) {
        workspace = get().webWorkspace ?? who.directory ?? null;
        webReadOnly = who.mode === 'read-only';
      }
    } catch {
      workspace = null;
    }
    set({ serverUrl, workspace, webReadOnly });
    return password;
  }
  const workspace = await backend.workspacePath().catch(() => null);
  const approvalMode = await backend.getApprovalMode().catch((): ApprovalMode => 'approve');
  if (workspace !== get().workspace) backend.clearResolvedArtifacts();
  set({ workspace, approvalMode: approvalMode === 'full' ? 'full' : 'approve' });
  return (await backend.runtimePassword()) ?? undefined;
}

export function createAgentConnector(
  deps: ConnectionDeps,
  hold: StatusHold,
  progress: ConnectProgress,
): AgentConnector {
  const { mode, get, set, log } = deps;
  let client: AgentServerClient | null = null;
  let stopListening: (() => void) | null = null;
  let contextLimitsCleaned = false;

  const text = (error: unknown) => deps.errorText(error);

  function shown(status: AgentStatus): AgentStatus {
    return progress.loopsInFlight > 0 && status !== 'ready' ? 'connecting' : status;
  }

  function tearDown(): void {
    stopListening?.();
    stopListening = null;
    hold.stop();
    client?.close();
  }

  async function openConnection(): Promise<void> {
    const password = await loadConnectionTarget(deps);
    const { serverUrl, workspace } = get();
    if (workspace && deps.admitWorkspace && !(await deps.admitWorkspace(workspace)))
      throw new Error(FOLDER_NOT_TRUSTED);
    const fresh = deps.createClient({
      baseUrl: serverUrl,
      directory: workspace ?? undefined,
      password,
    });
    client = fresh;
    deps.onClient?.(fresh, serverUrl, password);
    stopListening = fresh.onStatus((status) => {
      const mapped = shown(status);
      log(`status → ${status}${mapped === status ? '' : ` (held as ${mapped})`}`);
      if (status === 'connecting' && get().status === 'ready') {
        hold.start();
        return;
      }
      hold.stop();
      set({ status: mapped });
    });
    if (deps.onEvent) fresh.onEvent(deps.onEvent);
    log(`connect → ${serverUrl}`);
    await fresh.connect();
    log('connect OK');
    progress.lastFailure = null;
    set({ error: null, status: fresh.getStatus() });
    try {
      await deps.afterConnect?.(fresh);
    } catch (error) {
      log(`refresh after connect failed: ${text(error)}`);
    }
    if (mode.desktop && !contextLimitsCleaned) {
      contextLimitsCleaned = true;
      fresh
        .clearDefaultCustomModelContextLimits()
        .catch((error: unknown) => log(`context-limit cleanup skipped: ${text(error)}`));
    }
  }

  // One connect at a time: overlapping ones would each build a client, and the one left
  // unclosed would hand every event over twice. A connect asked for meanwhile runs once after.
  let connecting: Promise<void> | null = null;
  let connectAgain: Promise<void> | null = null;
  function connect(): Promise<void> {
    if (connecting === null) {
      connecting = connectOnce().finally(() => {
        connecting = null;
      });
      return connecting;
    }
    connectAgain ??= connecting.then(() => {
      connectAgain = null;
      return connect();
    });
    return connectAgain;
  }

  async function connectOnce(): Promise<void> {
    tearDown();
    try {
      await openConnection();
    } catch (error) {
      const failure = text(error);
      log(`connect FAILED: ${failure}`);
      progress.lastFailure = failure;
      if (progress.loopsInFlight > 0) set({ status: 'connecting' });
      else set({ error: failure, status: 'error' });
    }
  }

  return { connect, client: () => client };
}
