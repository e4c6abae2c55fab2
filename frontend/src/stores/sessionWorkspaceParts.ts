// The session store's parts that choose where the agent works and with which models: the model
// catalogue, the draft workspaces and the projects.
import {
  createProject,
  deleteProject,
  gatewayWhoami,
  getAgentModels,
  getAgentVariants,
  importProject,
  kernelReset,
  listProjects,
  markSession,
  newDatedWorkspace,
  setProjectPinned,
  setWorkspace,
  workspaceBase,
} from '../bridge/commands';
import { errorText } from '../bridge/channel';
import { pageStorage, STORAGE_KEYS, writeKey } from '../core/storageKeys';
import { i18n } from '../i18n';
import { createCatalog } from './catalog';
import { createDraftWorkspaces } from './draftWorkspaces';
import { useLayoutStore } from './layout';
import { createProjects } from './projects';
import type { WorkspaceBackend } from './sessionFields';
import type { SessionSeams } from './sessionSeams';
import type { SessionContext } from './sessionStoreTypes';
import { draftTexts } from './sessionTexts';
import { showSuccessToast } from './toasts';

export const workspaceBackend: WorkspaceBackend = {
  setWorkspace,
  newDatedWorkspace,
  kernelReset: () => kernelReset(null, null, null),
  markSession,
  workspaceBase,
  whoami: () => gatewayWhoami() as ReturnType<WorkspaceBackend['whoami']>,
};

export function createWorkspaceParts(context: SessionContext, seams: SessionSeams) {
  const { get, set, mode, sleep } = context;
  const catalog = createCatalog({
    get,
    set,
    client: () => seams.loop().client(),
    getAgentModels,
    getAgentVariants,
    setDefaultModel: (model) => seams.loop().setDefaultModel(model),
    lastModelChoice: () => seams.loop().lastModelChoice(),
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
    connectRetry: () => seams.loop().connectRetry(),
    refreshSessions: () => seams.conversations().ops.refreshSessions(),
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
  return { catalog, drafts, projects };
}

export type WorkspaceParts = ReturnType<typeof createWorkspaceParts>;
