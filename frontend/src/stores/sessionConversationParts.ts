// The session store's conversations, and the extra clients that stream the folders of the panes
// on screen into them.
import { AgentServerClient } from '../agent/agentServerClient';
import { errorText } from '../bridge/channel';
import { readArtifact } from '../bridge/commands';
import { runMode } from '../bridge/runMode';
import { pageStorage, STORAGE_KEYS, writeKey } from '../core/storageKeys';
import { i18n } from '../i18n';
import { createConversations } from './conversations';
import { admitNamedFolder, folderLoads } from './folderTrustGate';
import { useLayoutStore } from './layout';
import { createPaneStreams } from './paneStreams';
import { scrollPositions } from './scrollPositions';
import type { SessionSeams } from './sessionSeams';
import type { SessionContext } from './sessionStoreTypes';
import { conversationTexts } from './sessionTexts';
import { workspaceBackend, type WorkspaceParts } from './sessionWorkspaceParts';
import { useSignInStore } from './signIn';
import { useSshStore } from './ssh';
import { showErrorToast, showSuccessToast } from './toasts';

function signOut(notice: string): void {
  if (runMode.desktopApp)
    useSignInStore
      .getState()
      .signOut(notice)
      .catch((error: unknown) =>
        showErrorToast(
          i18n.t('settings:models.account.signOutFailed', { message: errorText(error) }),
        ),
      );
}

export function createConversationParts(
  context: SessionContext,
  seams: SessionSeams,
  { catalog, drafts, projects }: WorkspaceParts,
) {
  const { get, set, log, mode, sleep } = context;
  const streams = createPaneStreams({
    enabled: () => mode.desktop && !mode.browserMode,
    workspace: () => get().workspace,
    createClient: (options) => new AgentServerClient({ ...options, loads: folderLoads }),
    admit: admitNamedFolder,
    onEvent: (event) => seams.onEvent(event),
    log,
  });
  const conversations = createConversations({
    get,
    set,
    client: () => seams.loop().client(),
    streamClient: streams.clientFor,
    ...(mode.browserMode
      ? {
          projectFolders: async () => {
            if (!get().projectsLoaded) await projects.refreshProjects();
            const workspace = get().workspace;
            return [...(workspace ? [workspace] : []), ...get().projects.map((p) => p.path)];
          },
        }
      : {}),
    streamCount: streams.count,
    signOut,
    sshConnect: (host) => void useSshStore.getState().connect(host),
    carryScroll: scrollPositions.carry,
    presentArtifact: (sessionId, shown) =>
      void useLayoutStore
        .getState()
        .presentArtifact(sessionId, shown.ref, shown.placement, shown.target),
    mode,
    backend: workspaceBackend,
    quietEvent: (event) =>
      seams.review().isRunningReview(event.sessionId) || seams.review().isResultEcho(event),
    isRunningReview: (sessionId) => seams.review().isRunningReview(sessionId),
    onDeleted: (sessionId) => void seams.review().cancelAutoReview(sessionId),
    connectRetry: () => seams.loop().connectRetry(),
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
  return { streams, conversations };
}

export type ConversationParts = ReturnType<typeof createConversationParts>;
