// The session store's connection to the agent server: which server, which workspace, and whether
// it is reachable. Conversations, projects and the catalogue join this store as they are built.
import { create } from 'zustand';
import type { AgentEvent } from '../agent/agentConnection';
import { AgentServerClient, DEFAULT_BASE_URL } from '../agent/agentServerClient';
import { createConnectionLoop } from '../agent/connectionLoop';
import type { ConnectionFields, ConnectionLoop, WhoAmI } from '../agent/connectionTypes';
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
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../core/storageKeys';
import { i18n } from '../i18n';
import { asObject } from '../core/jsonShape';
import { conversationTexts, draftTexts, reviewerTexts, skillInstallTexts } from './sessionTexts';
import { showErrorToast, showSuccessToast } from './toasts';
import { createAutoRecorder } from '../agent/autoRecorder';
import { publishSessionEvent } from '../agent/sessionEvents';
import { commitWorkspaceSnapshot, recordProvenance, recordRun } from '../bridge/commands';
import {
  createProject,
  deleteProject,
  getAgentModels,
  adoptWorkspaceSkills,
  getAgentVariants,
  importProject,
  installSkillMarkdown,
  workspaceSkillNames,
  kernelReset,
  listProjects,
  markSession,
  newDatedWorkspace,
  readArtifact,
  setProjectPinned,
  setWorkspace,
  workspaceBase,
} from '../bridge/commands';
import { createCatalog, initialCatalogFields } from './catalog';
import { createConversations, initialConversationFields } from './conversations';
import type { ConversationOps } from './conversationTypes';
import { createDraftWorkspaces, type DraftOps } from './draftWorkspaces';
import { useLayoutStore } from './layout';
import { createProjects, type ProjectFields, type ProjectOps } from './projects';
import { createSidePanels, type SidePanelOps } from './sidePanels';
import { folderTrustGate } from './folderTrustGate';
import { createPaneStreams } from './paneStreams';
import { scrollPositions } from './scrollPositions';
import { useSignInStore } from './signIn';
import { createSkillInstall, type SkillInstallResult } from './skillInstall';
import { useSshStore } from './ssh';
import type { SessionView, WorkspaceBackend } from './sessionFields';
import { createBackgroundReviewer, type BackgroundReviewer } from './backgroundReviewer';
import { useBackgroundReviewStore } from './backgroundReviews';
import { unrecordedText, useUnrecordedWork } from './unrecordedWork';
import { appendBlock } from '../agent/threadBlocks';

export type SessionState = ConnectionFields &
  SessionView &
  ProjectFields &
  ConversationOps &
  DraftOps &
  ProjectOps &
  SidePanelOps & {
    loadCatalog: () => Promise<void>;
    refreshAgentModels: () => Promise<void>;
    /** The connected agent-server client, for screens that page through the server's lists. */
    agentClient: () => AgentServerClient | null;
    /** The developer tools found on this computer. */
    tools: unknown[];
    detectTools: () => Promise<void>;
    /** Keeps one extra client streaming each of these folders (the panes on screen). */
    syncPaneStreams: (folders: readonly string[]) => void;
    installSkill: (text: string) => Promise<SkillInstallResult | null>;
  } & Omit<ConnectionLoop, 'client' | 'lastModelChoice'>;

/** A stored map of texts; anything unreadable reads as empty. */
function storedChoices(key: string): Record<string, string> {
  try {
    const parsed: unknown = JSON.parse(readKey(pageStorage(), key) ?? '{}');
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return {};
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

const workspaceBackend: WorkspaceBackend = {
  setWorkspace,
  newDatedWorkspace,
  kernelReset: () => kernelReset(null, null, null),
  markSession,
  workspaceBase,
  whoami: () => gatewayWhoami() as ReturnType<WorkspaceBackend['whoami']>,
};

export const autoReviewOn = () => readKey(pageStorage(), STORAGE_KEYS.autoReview) === '1';

function saveAutoReview(on: boolean): void {
  if (on) writeKey(pageStorage(), STORAGE_KEYS.autoReview, '1');
  else {
    try {
      (pageStorage() as Storage | undefined)?.removeItem(STORAGE_KEYS.autoReview);
    } catch {
      // Storage refused: the switch stays as it was for this page.
    }
  }
}

let reviewer: BackgroundReviewer | undefined;
/** The background reviewer beside the session store. */
export const backgroundReviewer = (): BackgroundReviewer => reviewer!;

export const useSessionStore = create<SessionState>()((set, get) => {
  // Error texts can quote a provider's answer: mask what looks like a key before it is kept.
  const log = (line: string) => void logDebug(maskSecrets(line));
  const mode = { desktop: runMode.desktopApp, browserMode: runMode.browserMode };
  const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));
  const catalog = createCatalog({
    get,
    set,
    client: () => loop.client(),
    getAgentModels,
    getAgentVariants,
    setDefaultModel: (model) => loop.setDefaultModel(model),
    lastModelChoice: () => loop.lastModelChoice(),
    saveModels: (models) =>
      writeKey(pageStorage(), STORAGE_KEYS.sessionModels, JSON.stringify(models)),
    showSuccess: (text) => showSuccessToast(text),
    replacedText: (old, model) => i18n.t('session:modelNotice.replaced', { old, model }),
    sleep,
    now: () => Date.now(),
  });
  const drafts = createDraftWorkspaces({
    get,
    set,
    backend: workspaceBackend,
    mode,
    connectRetry: () => loop.connectRetry(),
    refreshSessions: () => conversations.ops.refreshSessions(),
    loadCatalog: catalog.ops.loadCatalog,
    errorText,
    now: () => new Date(),
    texts: draftTexts,
  });
  const projects = createProjects({
    get,
    set,
    backend: { listProjects, createProject, importProject, setProjectPinned, deleteProject },
    available: mode.desktop || mode.browserMode,
    switchWorkspace: drafts.ops.switchWorkspace,
    releaseProject: (id) => useLayoutStore.getState().releaseProject(id),
    errorText,
  });
  const streams = createPaneStreams({
    enabled: () => mode.desktop && !mode.browserMode,
    workspace: () => get().workspace,
    createClient: (options) => new AgentServerClient(options),
    admit: folderTrustGate.admit,
    onEvent: (event) => onEvent(event),
    log,
  });
  const conversations = createConversations({
    get,
    set,
    client: () => loop.client(),
    streamClient: streams.clientFor,
    streamCount: streams.count,
    signOut: (notice) => {
      if (runMode.desktopApp)
        useSignInStore
          .getState()
          .signOut(notice)
          .catch((error: unknown) =>
            showErrorToast(
              i18n.t('settings:models.account.signOutFailed', { message: errorText(error) }),
            ),
          );
    },
    sshConnect: (host) => void useSshStore.getState().connect(host),
    carryScroll: scrollPositions.carry,
    presentArtifact: (sessionId, shown) =>
      void useLayoutStore
        .getState()
        .presentArtifact(sessionId, shown.ref, shown.placement, shown.target),
    mode,
    backend: workspaceBackend,
    quietEvent: (event) => review.isRunningReview(event.sessionId) || review.isResultEcho(event),
    isRunningReview: (sessionId) => review.isRunningReview(sessionId),
    onDeleted: (sessionId) => void review.cancelAutoReview(sessionId),
    connectRetry: () => loop.connectRetry(),
    enterDraftFolder: drafts.enterDraftFolder,
    startDraftInCurrentWorkspace: drafts.ops.startDraftInCurrentWorkspace,
    showError: showErrorToast,
    showSuccess: (text) => showSuccessToast(text),
    readFile: readArtifact,
    // An empty entry means no default variant.
    saveReasoningVariant: (variant) =>
      writeKey(pageStorage(), STORAGE_KEYS.modelVariant, variant ?? ''),
    catalogLoading: catalog.loading,
    saveChoices: (models, variants) => {
      writeKey(pageStorage(), STORAGE_KEYS.sessionModels, JSON.stringify(models));
      writeKey(pageStorage(), STORAGE_KEYS.sessionVariants, JSON.stringify(variants));
    },
    log,
    errorText,
    sleep,
    now: () => Date.now(),
    text: conversationTexts,
  });
  const skills = createSkillInstall({
    get,
    set,
    desktop: mode.desktop,
    client: () => loop.client(),
    backend: { installSkillMarkdown, workspaceSkillNames, adoptWorkspaceSkills },
    connectRetry: () => loop.connectRetry(),
    loadCatalog: catalog.ops.loadCatalog,
    reloadRuntimeConfig: (change) => loop.reloadRuntimeConfig(change),
    switchWorkspace: drafts.ops.switchWorkspace,
    aimDraft: drafts.ops.aimDraft,
    refreshSessions: conversations.ops.refreshSessions,
    openInNewScreen: (id) => void useLayoutStore.getState().openInNewGroup(id),
    sendEchoed: (echo, text, id) => conversations.sendEchoed(echo, text, id),
    showSuccess: (text) => showSuccessToast(text),
    showError: showErrorToast,
    log,
    errorText,
    now: () => new Date(),
    texts: skillInstallTexts,
  });
  async function detectToolsNow(): Promise<void> {
    try {
      const tools = await detectTools();
      set({ tools: Array.isArray(tools) ? tools : [] });
    } catch {
      // The skills screen asks again each time it is shown.
    }
  }
  const review = createBackgroundReviewer({
    get,
    set,
    clientFor: conversations.clientFor,
    autoReviewOn,
    saveAutoReview,
    setPhase: (sessionId, phase) =>
      useBackgroundReviewStore.getState().setReviewPhase(sessionId, phase),
    rootOf: conversations.rootOf,
    log,
    errorText,
    now: () => Date.now(),
    texts: reviewerTexts,
  });
  reviewer = review;
  useBackgroundReviewStore.getState().setCanceller((sessionId) => {
    void review.cancelAutoReview(sessionId);
  });
  // The main client and every extra client hand their events here.
  function onEvent(event: AgentEvent): void {
    if (event.sessionId !== '' && review.isFinishedReview(event.sessionId)) return;
    review.noteEvent(event);
    conversations.handleEvent(event);
    record(event);
    if (event.type === 'session.idle') void skills.adoptAfterTurn(event.sessionId);
    publishSessionEvent({
      event,
      interrupted: event.sessionId !== '' && conversations.wasInterrupted(event.sessionId),
    });
  }
  const record = createAutoRecorder(
    {
      recordProvenance,
      recordRun,
      commitWorkspaceSnapshot,
      readFile: async (path) => {
        const file = asObject(await readArtifact(path, null));
        return file?.encoding === 'utf8' && typeof file.data === 'string' ? file.data : null;
      },
      unrecorded: (work) => {
        useUnrecordedWork.getState().add(work);
        const thread = get().threads[work.sessionId];
        if (!thread) return;
        const line = { kind: 'status-line', text: unrecordedText(work), tone: 'error' } as const;
        set({ threads: { ...get().threads, [work.sessionId]: appendBlock(thread, line) } });
      },
      log,
      errorText,
    },
    {
      defaultModel: () => get().defaultModel,
      isReviewSession: (sessionId) => review.isRunningReview(sessionId),
      wasInterrupted: conversations.wasInterrupted,
      sessionTitle: conversations.sessionTitle,
    },
  );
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
    createClient: (options) => new AgentServerClient(options),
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
    detectTools: detectToolsNow,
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
