// The session store: the connection to the agent server, the workspace, the conversations, the
// projects and the catalogue. Its parts are made in order, each from those made before it; the
// few calls back to parts made later go through seams bound once the last part exists.
import { create } from 'zustand';
import { DEFAULT_BASE_URL } from '../agent/agentServerClient';
import type { ConnectionFields } from '../agent/connectionTypes';
import { logDebug } from '../bridge/commands';
import { runMode } from '../bridge/runMode';
import { maskSecrets } from '../core/maskSecrets';
import { pageStorage, readKey, STORAGE_KEYS } from '../core/storageKeys';
import type { BackgroundReviewer } from './backgroundReviewer';
import { initialCatalogFields } from './catalog';
import { initialConversationFields } from './conversations';
import { createAgentParts } from './sessionAgentParts';
import { createSessionConnection } from './sessionConnection';
import { createConversationParts } from './sessionConversationParts';
import { createSessionEventRouting } from './sessionEventRouting';
import { createSessionSeams } from './sessionSeams';
import type { SessionContext, SessionState } from './sessionStoreTypes';
import { createWorkspaceParts } from './sessionWorkspaceParts';
import { createSidePanels } from './sidePanels';
import { isObject } from '../core/jsonShape';

/** A stored map of texts; anything unreadable reads as empty. */
function storedChoices(key: string): Record<string, string> {
  try {
    const parsed: unknown = JSON.parse(readKey(pageStorage(), key) ?? '{}');
    if (!isObject(parsed)) return {};
    return Object.fromEntries(
      Object.entries(parsed).filter(
        (entry): entry is [string, string] => typeof entry[1] === 'string',
      ),
    );
  } catch {
    return {};
  }
}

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
    startStep: null,
  };
}

let reviewer: BackgroundReviewer | undefined;
/** The background reviewer beside the session store. */
export const backgroundReviewer = (): BackgroundReviewer => reviewer!;

export const useSessionStore = create<SessionState>()((set, get) => {
  const context: SessionContext = {
    get,
    set,
    // Error texts can quote a provider's answer: mask what looks like a key before it is kept.
    log: (line) => void logDebug(maskSecrets(line)),
    mode: { desktop: runMode.desktopApp, browserMode: runMode.browserMode },
    sleep: (ms) => new Promise<void>((resolve) => setTimeout(resolve, ms)),
  };
  const seams = createSessionSeams();
  const workspaceParts = createWorkspaceParts(context, seams);
  const { catalog, drafts, projects } = workspaceParts;
  const conversationParts = createConversationParts(context, seams, workspaceParts);
  const { streams, conversations } = conversationParts;
  const { skills, review } = createAgentParts(context, seams, workspaceParts, conversations);
  reviewer = review;
  const onEvent = createSessionEventRouting(context, conversations, { skills, review });
  const { loop, detectTools } = createSessionConnection(context, {
    ...workspaceParts,
    ...conversationParts,
    onEvent,
  });
  seams.bind({ loop, conversations, review, onEvent });
  return {
    ...initialFields(),
    ...initialConversationFields(),
    ...initialCatalogFields(),
    sessionModels: storedChoices(STORAGE_KEYS.sessionModels),
    sessionVariants: storedChoices(STORAGE_KEYS.sessionVariants),
    reasoningVariant: readKey(pageStorage(), STORAGE_KEYS.modelVariant) || null,
    ...conversations.ops,
    projects: [],
    projectsLoaded: false,
    ...drafts.ops,
    ...catalog.ops,
    ...projects,
    ...createSidePanels({ get, set }),
    bootstrap: loop.bootstrap,
    connectRetry: loop.connectRetry,
    connect: loop.connect,
    reportQuarantinedConfig: loop.reportQuarantinedConfig,
    setApprovalMode: loop.setApprovalMode,
    setProxySetting: loop.setProxySetting,
    setDefaultModel: loop.setDefaultModel,
    reloadRuntimeConfig: loop.reloadRuntimeConfig,
    agentClient: () => loop.client(),
    tools: [],
    detectTools,
    syncPaneStreams: (folders) => {
      if (loop.client()) streams.sync(folders);
    },
    installSkill: skills.installSkill,
  };
});

// End-to-end tests drive the real window through WebDriver and reach the store the screens use;
// a window that no automation controls never exposes it.
if (typeof navigator !== 'undefined' && navigator.webdriver)
  Object.assign(window, { __tamsuSessionStore: useSessionStore });
