// The fields, back end and dependencies the connection loop works with, and its bounds.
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
  /**
   * Whether the main client may name the workspace to the server it reaches now, which may have
   * been relaunched or have reloaded; without it the workspace is always named.
   */
  admitWorkspace?: (folder: string) => Promise<boolean>;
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
