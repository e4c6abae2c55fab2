// Gets the agent server running through the back end and keeps one client connected to it:
// bounded retries while the runtime comes up, one restart when it does not, and giving up when the
// runtime keeps dying. The store that holds the fields is handed in, as are the back end and clock.
import type { AgentEvent, AgentStatus } from './agentConnection';
import type { AgentServerClient, AgentServerClientOptions } from './agentServerClient';

export type ApprovalMode = 'approve' | 'full';

/**
 * Where the first start of the agent stands: the runtime being launched, then the page waiting
 * for it to answer. Null once it answered or gave up, and outside that first start.
 */
export type StartStep = 'launching' | 'connecting';

export interface ConnectionFields {
  status: AgentStatus;
  serverUrl: string;
  workspace: string | null;
  webWorkspace: string | null;
  webReadOnly: boolean;
  approvalMode: ApprovalMode;
  runtimeKind: 'opencode' | 'acp';
  acpAgentName: string | null;
  runtimeStartedAt: number;
  error: string | null;
  modelSwitchError: string | null;
  switching: boolean;
  modelSwitching: boolean;
  defaultModel: string | null;
  startStep: StartStep | null;
}

export interface RuntimeFailure {
  exits: number;
  message: string;
}

export interface WhoAmI {
  directory?: string | null;
  mode?: string | null;
}

/** What the loop asks of the back end (and, in browser mode, of the gateway). */
export interface RuntimeBackend {
  startRuntime: () => Promise<unknown>;
  restartRuntime: () => Promise<unknown>;
  runtimeStartedAt: () => Promise<number>;
  runtimeFailure: () => Promise<RuntimeFailure | null>;
  runtimePassword: () => Promise<string | null>;
  takeConfigQuarantineNotice: () => Promise<unknown>;
  workspacePath: () => Promise<string | null>;
  getApprovalMode: () => Promise<ApprovalMode>;
  setApprovalMode: (mode: ApprovalMode) => Promise<void>;
  setProxySetting: (mode: string, url: string | null) => Promise<void>;
  detectTools: () => Promise<unknown>;
  clearResolvedArtifacts: () => void;
  onSessionsChanged(handler: () => void): () => void;
  whoami: () => Promise<WhoAmI | null>;
  gatewayToken: () => string | null;
  pageOrigin: () => string;
}

export interface ConnectionDeps {
  backend: RuntimeBackend;
  mode: { desktop: boolean; browserMode: boolean };
  get: () => ConnectionFields;
  set: (fields: Partial<ConnectionFields>) => void;
  createClient: (options: AgentServerClientOptions) => AgentServerClient;
  log: (line: string) => void;
  /** Shows an error notice to the user. */
  showError: (text: string) => void;
  configRebuiltText: (path: string) => string;
  errorText: (error: unknown) => string;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
  /** The session store's handlers, where it has them. */
  onEvent?: (event: AgentEvent) => void;
  afterConnect?: (client: AgentServerClient) => Promise<void>;
  refreshSessions?: () => void;
  reloadCatalogue?: () => Promise<void>;
  /** Told of every new main client, with what built it, so extra clients can reuse it. */
  onClient?: (client: AgentServerClient, baseUrl: string, password: string | undefined) => void;
}

export const HOLD_MS = 2000;
export const CONNECT_ATTEMPTS = 120;
/** The attempt after whose failure the runtime is restarted instead of started. */
export const RESTART_ATTEMPT = 8;
export const FAST_WAIT_MS = 250;
export const SLOW_WAIT_MS = 1000;
export const EXITS_TO_GIVE_UP = 3;
export const NOT_CONNECTED = 'Not connected to the OpenCode runtime.';
export const NO_RECONNECT_AFTER_MODEL =
  'Runtime did not reconnect after setting the default model.';

export interface ConnectionLoop {
  bootstrap: () => Promise<void>;
  connectRetry: (attempts?: number) => Promise<boolean>;
  connect: () => Promise<void>;
  reportQuarantinedConfig: () => Promise<void>;
  setApprovalMode: (mode: ApprovalMode) => Promise<void>;
  setProxySetting: (mode: string, url: string | null) => Promise<void>;
  setDefaultModel: (model: string) => Promise<void>;
  reloadRuntimeConfig: (change: () => Promise<void>) => Promise<void>;
  client: () => AgentServerClient | null;
  /** The model chosen last and when, which a catalogue reload must not undo for a while. */
  lastModelChoice: () => { model: string; at: number } | null;
}

export function createConnectionLoop(deps: ConnectionDeps): ConnectionLoop {
  const { backend, mode, get, set, log } = deps;
  let client: AgentServerClient | null = null;
  let stopListening: (() => void) | null = null;
  let holdTimer: ReturnType<typeof setTimeout> | null = null;
  let loopsInFlight = 0;
  let lastConnectFailure: string | null = null;
  let booting: Promise<void> | null = null;
  let subscribedToSessions = false;
  let contextLimitsCleaned = false;
  let modelChoice: { model: string; at: number } | null = null;

  const text = (error: unknown) => deps.errorText(error);

  function startHold(): void {
    if (holdTimer !== null) return;
    holdTimer = setTimeout(() => {
      holdTimer = null;
      set({ status: 'connecting' });
    }, HOLD_MS);
  }

  function stopHold(): void {
    if (holdTimer !== null) clearTimeout(holdTimer);
    holdTimer = null;
  }

  function shown(status: AgentStatus): AgentStatus {
    return loopsInFlight > 0 && status !== 'ready' ? 'connecting' : status;
  }

  async function readFailure(): Promise<RuntimeFailure | null> {
    try {
      const failure = await backend.runtimeFailure();
      return failure && typeof failure.exits === 'number' ? failure : null;
    } catch {
      return null;
    }
  }

  function takeUrl(url: unknown): void {
    if (typeof url === 'string' && url !== '' && url !== get().serverUrl) set({ serverUrl: url });
  }

  async function reportQuarantinedConfig(): Promise<void> {
    let notice: unknown = null;
    try {
      notice = await backend.takeConfigQuarantineNotice();
    } catch {
      notice = null;
    }
    if (typeof notice !== 'string' || notice === '') return;
    log(`config: unreadable config was moved to ${notice} and rebuilt`);
    deps.showError(deps.configRebuiltText(notice));
  }

  function tearDown(): void {
    stopListening?.();
    stopListening = null;
    stopHold();
    client?.close();
  }

  async function openConnection(): Promise<void> {
    let password: string | undefined;
    if (mode.browserMode) {
      const serverUrl = backend.pageOrigin();
      password = backend.gatewayToken() ?? undefined;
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
    } else {
      const workspace = await backend.workspacePath().catch(() => null);
      const approvalMode = await backend.getApprovalMode().catch((): ApprovalMode => 'approve');
      if (workspace !== get().workspace) backend.clearResolvedArtifacts();
      set({ workspace, approvalMode: approvalMode === 'full' ? 'full' : 'approve' });
      password = (await backend.runtimePassword()) ?? undefined;
    }
    const { serverUrl, workspace } = get();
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
        startHold();
        return;
      }
      stopHold();
      set({ status: mapped });
    });
    if (deps.onEvent) fresh.onEvent(deps.onEvent);
    log(`connect → ${serverUrl}`);
    await fresh.connect();
    log('connect OK');
    lastConnectFailure = null;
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
      lastConnectFailure = failure;
      if (loopsInFlight > 0) set({ status: 'connecting' });
      else set({ error: failure, status: 'error' });
    }
  }

  async function connectRetry(attempts = CONNECT_ATTEMPTS): Promise<boolean> {
    if (get().status === 'ready') startHold();
    else set({ status: 'connecting' });
    set({ error: null });
    lastConnectFailure = null;
    loopsInFlight++;
    try {
      const baseline = (await readFailure())?.exits ?? 0;
      let failureText: string | null = null;
      for (let attempt = 0; attempt < attempts; attempt++) {
        await connect();
        if (get().status === 'ready') {
          set({ modelSwitchError: null });
          void reportQuarantinedConfig();
          return true;
        }
        failureText = lastConnectFailure ?? get().error ?? failureText;
        const failure = await readFailure();
        const exits = failure ? failure.exits - baseline : 0;
        if (failure && exits >= EXITS_TO_GIVE_UP) {
          set({ status: 'error', error: failure.message });
          log(`connect: giving up after ${exits} runtime exits`);
          void reportQuarantinedConfig();
          return false;
        }
        if (mode.desktop) {
          try {
            if (attempt === RESTART_ATTEMPT) {
              takeUrl(await backend.restartRuntime());
              set({ runtimeStartedAt: await backend.runtimeStartedAt() });
            } else {
              takeUrl(await backend.startRuntime());
            }
          } catch (error) {
            failureText = text(error);
          }
        }
        await deps.sleep(attempt < RESTART_ATTEMPT ? FAST_WAIT_MS : SLOW_WAIT_MS);
      }
      set({ status: 'error', error: failureText });
      return false;
    } finally {
      loopsInFlight--;
    }
  }

  async function runBootstrap(): Promise<void> {
    void backend.detectTools().catch(() => undefined);
    if (mode.browserMode) {
      set({ serverUrl: backend.pageOrigin(), startStep: 'connecting' });
      await connectRetry();
      return;
    }
    if (!mode.desktop) return;
    log('bootstrap: starting bundled runtime');
    set({ startStep: 'launching' });
    let url: unknown;
    try {
      url = await backend.startRuntime();
    } catch (error) {
      const failure = text(error);
      log(`bootstrap FAILED: ${failure}`);
      set({ error: failure, status: 'error' });
      return;
    }
    log(`bootstrap: runtime at ${typeof url === 'string' ? url : ''}`);
    takeUrl(url);
    set({ startStep: 'connecting' });
    set({ runtimeStartedAt: await backend.runtimeStartedAt().catch(() => 0) });
    await connectRetry();
    if (!subscribedToSessions) {
      subscribedToSessions = true;
      try {
        backend.onSessionsChanged(() => deps.refreshSessions?.());
      } catch {
        // Without the subscription the list refreshes on the next connection.
      }
    }
  }

  function bootstrap(): Promise<void> {
    booting ??= runBootstrap().finally(() => {
      booting = null;
      if (get().startStep !== null) set({ startStep: null });
    });
    return booting;
  }

  async function switching<T>(work: () => Promise<T>): Promise<T> {
    set({ switching: true });
    try {
      return await work();
    } finally {
      set({ switching: false });
    }
  }

  async function setDefaultModel(model: string): Promise<void> {
    const current = client;
    if (!current) throw new Error(NOT_CONNECTED);
    log(`[provider] setDefaultModel → ${model}`);
    modelChoice = { model, at: deps.now() };
    set({ modelSwitching: true });
    try {
      await switching(async () => {
        await current.setDefaultModel(model);
        set({ defaultModel: model });
        if (!(await connectRetry())) throw new Error(get().error ?? NO_RECONNECT_AFTER_MODEL);
      });
      set({ modelSwitchError: null });
      const probe = client ?? current;
      try {
        const [applied, providers] = await Promise.all([
          probe.getDefaultModel(),
          probe.listProviders(),
        ]);
        log(
          `[provider] applied=${applied ?? 'null'} providers=[${providers.map((p) => p.id).join(',')}]`,
        );
      } catch (error) {
        log(`[provider] post-switch probe failed: ${text(error)}`);
      }
    } catch (error) {
      const failure = text(error);
      log(`[provider] setDefaultModel FAILED (${model}): ${failure}`);
      set({ modelSwitchError: failure });
      throw error;
    } finally {
      set({ modelSwitching: false });
    }
  }

  return {
    bootstrap,
    connectRetry,
    connect,
    reportQuarantinedConfig,
    setApprovalMode: (approvalMode) =>
      switching(async () => {
        await backend.setApprovalMode(approvalMode);
        set({ approvalMode });
        await connectRetry();
      }),
    setProxySetting: (proxyMode, url) =>
      switching(async () => {
        await backend.setProxySetting(proxyMode, url);
        await connectRetry();
      }),
    reloadRuntimeConfig: (change) =>
      switching(async () => {
        await change();
        await connectRetry();
        await deps.reloadCatalogue?.();
      }),
    setDefaultModel,
    client: () => client,
    lastModelChoice: () => modelChoice,
  };
}
