// The session store's connection to the agent server: which server, which workspace, and whether
// it is reachable. Conversations, projects and the catalogue join this store as they are built.
import { create } from 'zustand';
import { AgentServerClient, DEFAULT_BASE_URL } from '../agent/agentServerClient';
import {
  createConnectionLoop,
  type ConnectionFields,
  type ConnectionLoop,
  type WhoAmI,
} from '../agent/connectionLoop';
import { errorText, listenEvent } from '../bridge/channel';
import {
  clearResolvedArtifacts,
  detectTools,
  gatewayWhoami,
  getApprovalMode,
  logDebug,
  restartRuntime,
  runtimeFailure,
  runtimePassword,
  runtimeStartedAt,
  setApprovalMode,
  setProxySetting,
  startRuntime,
  takeConfigQuarantineNotice,
  workspacePath,
} from '../bridge/commands';
import { gatewayOrigin, getGatewayToken } from '../bridge/gateway';
import { runMode } from '../bridge/runMode';
import { maskSecrets } from '../core/maskSecrets';
import { pageStorage, readKey, STORAGE_KEYS } from '../core/storageKeys';
import { i18n } from '../i18n';
import { showErrorToast } from './toasts';

export type SessionState = ConnectionFields & Omit<ConnectionLoop, 'client' | 'lastModelChoice'>;

function initialFields(): ConnectionFields {
  return {
    status: runMode.desktop || runMode.browserMode ? 'connecting' : 'offline',
    serverUrl: readKey(pageStorage(), STORAGE_KEYS.opencodeUrl) ?? DEFAULT_BASE_URL,
    workspace: null,
    webWorkspace: null,
    webReadOnly: false,
    approvalMode: 'approve',
    runtimeKind: 'opencode',
    acpAgentName: null,
    runtimeStartedAt: 0,
    error: null,
    modelSwitchError: null,
    switching: false,
    modelSwitching: false,
    defaultModel: null,
  };
}

export const useSessionStore = create<SessionState>()((set, get) => {
  const loop = createConnectionLoop({
    backend: {
      startRuntime,
      restartRuntime,
      runtimeStartedAt,
      runtimeFailure,
      runtimePassword,
      takeConfigQuarantineNotice,
      workspacePath,
      getApprovalMode,
      setApprovalMode,
      setProxySetting,
      detectTools,
      clearResolvedArtifacts,
      onSessionsChanged: (handler) => listenEvent('gateway:sessions-changed', handler),
      whoami: () => gatewayWhoami() as Promise<WhoAmI | null>,
      gatewayToken: getGatewayToken,
      pageOrigin: gatewayOrigin,
    },
    mode: { desktop: runMode.desktopApp, browserMode: runMode.browserMode },
    get,
    set,
    createClient: (options) => new AgentServerClient(options),
    // Error texts can quote a provider's answer: mask what looks like a key before it is kept.
    log: (line) => void logDebug(maskSecrets(line)),
    showError: showErrorToast,
    configRebuiltText: (path) => i18n.t('settings:toast.configRebuilt', { path }),
    errorText,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    now: () => Date.now(),
  });
  return {
    ...initialFields(),
    bootstrap: loop.bootstrap,
    connectRetry: loop.connectRetry,
    connect: loop.connect,
    reportQuarantinedConfig: loop.reportQuarantinedConfig,
    setApprovalMode: loop.setApprovalMode,
    setProxySetting: loop.setProxySetting,
    setDefaultModel: loop.setDefaultModel,
    reloadRuntimeConfig: loop.reloadRuntimeConfig,
  };
});
