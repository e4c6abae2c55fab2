// The session store's connection loop over the desktop's runtime and the gateway, made last: it
// drives every other part once the agent answers.
import type { AgentEvent } from '../agent/agentConnection';
import { AgentServerClient } from '../agent/agentServerClient';
import { createConnectionLoop } from '../agent/connectionLoop';
import type { WhoAmI } from '../agent/connectionTypes';
import { errorText, listenEvent } from '../bridge/channel';
import {
  clearResolvedArtifacts,
  detectTools,
  gatewayWhoami,
  getApprovalMode,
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
import { i18n } from '../i18n';
import { admitNamedFolder, folderLoads } from './folderTrustGate';
import type { ConversationParts } from './sessionConversationParts';
import type { SessionContext } from './sessionStoreTypes';
import type { WorkspaceParts } from './sessionWorkspaceParts';
import { showErrorToast } from './toasts';

export type ConnectedParts = WorkspaceParts &
  ConversationParts & { onEvent: (event: AgentEvent) => void };

export function createSessionConnection(context: SessionContext, parts: ConnectedParts) {
  const { get, set, log } = context;
  const { catalog, projects, streams, conversations, onEvent } = parts;
  async function detectToolsNow(): Promise<void> {
    try {
      const tools = await detectTools();
      set({ tools: Array.isArray(tools) ? tools : [] });
    } catch {
      // The skills screen asks again each time it is shown.
    }
  }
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
      detectTools: detectToolsNow,
      clearResolvedArtifacts,
      onSessionsChanged: (handler) => listenEvent('gateway:sessions-changed', handler),
      whoami: () => gatewayWhoami() as Promise<WhoAmI | null>,
      gatewayToken: getGatewayToken,
      pageOrigin: gatewayOrigin,
    },
    mode: { desktop: runMode.desktopApp, browserMode: runMode.browserMode },
    get,
    set,
    // In a browser the gateway judges every folder a request loads.
    createClient: (options) =>
      new AgentServerClient(runMode.desktopApp ? { ...options, loads: folderLoads } : options),
    ...(runMode.desktopApp ? { admitWorkspace: admitNamedFolder } : {}),
    log,
    showError: showErrorToast,
    configRebuiltText: (path) => i18n.t('settings:toast.configRebuilt', { path }),
    errorText,
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    now: () => Date.now(),
    onEvent,
    onClient: (_client, baseUrl, password) => streams.mainConnected(baseUrl, password),
    refreshSessions: () => void conversations.ops.refreshSessions(),
    reloadCatalogue: catalog.ops.loadCatalog,
    afterConnect: async () => {
      await conversations.ops.refreshSessions();
      void projects.refreshProjects();
      void catalog.ops.loadCatalog();
      void conversations.ops.reconcileRunning();
    },
  });
  return { loop, detectTools: detectToolsNow };
}
