// The session store's parts that set the agent to work beside the user's own turns: installing
// skills, and reviewing finished turns in the background.
import { errorText } from '../bridge/channel';
import {
  adoptWorkspaceSkills,
  installSkillMarkdown,
  workspaceSkillNames,
} from '../bridge/commands';
import { autoReviewOn, saveAutoReview } from './autoReviewSetting';
import { createBackgroundReviewer } from './backgroundReviewer';
import { useBackgroundReviewStore } from './backgroundReviews';
import { useLayoutStore } from './layout';
import type { Conversations, SessionSeams } from './sessionSeams';
import type { SessionContext } from './sessionStoreTypes';
import { reviewerTexts, skillInstallTexts } from './sessionTexts';
import type { WorkspaceParts } from './sessionWorkspaceParts';
import { createSkillInstall } from './skillInstall';
import { showErrorToast, showSuccessToast } from './toasts';

export function createAgentParts(
  context: SessionContext,
  seams: SessionSeams,
  { catalog, drafts }: WorkspaceParts,
  conversations: Conversations,
) {
  const { get, set, log, mode } = context;
  const skills = createSkillInstall({
    get,
    set,
    desktop: mode.desktop,
    client: () => seams.loop().client(),
    backend: { installSkillMarkdown, workspaceSkillNames, adoptWorkspaceSkills },
    connectRetry: () => seams.loop().connectRetry(),
    loadCatalog: catalog.ops.loadCatalog,
    reloadRuntimeConfig: (change) => seams.loop().reloadRuntimeConfig(change),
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
  useBackgroundReviewStore.getState().setCanceller((sessionId) => {
    void review.cancelAutoReview(sessionId);
  });
  return { skills, review };
}

export type AgentParts = ReturnType<typeof createAgentParts>;
