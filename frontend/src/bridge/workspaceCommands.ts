// The back end's commands for the workspace and its projects, and for adding files to them.
import { call, failWith, notDesktop, nothing, orElse } from './channel';
import { emptyList, nil, type Json, type List } from './commandFallbacks';
import { gatewayGet, gatewayPost } from './gateway';
import { runMode } from './runMode';

export const workspacePath = () => orElse(call<string | null>('workspace_path', {}, nil()), null);

export function workspaceBase(): Promise<string | null> {
  if (runMode.browserMode)
    return orElse(gatewayGet('/v1/artifacts/base') as Promise<string | null>, null);
  return orElse(call<string | null>('workspace_base', {}, nil()), null);
}

/** `fail` for a folder that was a workspace, so that a deleted one is said, not made again empty. */
export const setWorkspace = (path: string, ifMissing: 'create' | 'fail' = 'create') =>
  call<Json>('set_workspace', { path, ifMissing }, notDesktop);
export const setWorkspaceBase = (path: string) =>
  call<Json>('set_workspace_base', { path }, notDesktop);
export const openWorkspaceBase = () => call<void>('open_workspace_base', {}, nothing);
export const newDatedWorkspace = (name: string) =>
  call<Json>('new_dated_workspace', { name }, notDesktop);
export const markSession = (sessionId: string) =>
  call<void>('mark_session', { sessionId }, nothing);

export async function listProjects(): Promise<List> {
  if (runMode.browserMode) return ((await gatewayGet('/v1/projects')) as List | null) ?? [];
  return call<List>('list_projects', {}, emptyList());
}

export async function createProject(name: string): Promise<Json> {
  if (runMode.browserMode) {
    const created = await gatewayPost('/v1/projects', { name });
    if (created == null) failWith('the gateway did not return the new project');
    return created;
  }
  return call<Json>('create_project', { name }, notDesktop);
}

export const importProject = (path: string, mode: string) =>
  call<Json>('import_project', { path, mode }, notDesktop);
export const renameProject = (id: string, name: string) =>
  call<Json>('rename_project', { id, name }, notDesktop);
export const openProjectFolder = (id: string) =>
  call<void>('open_project_folder', { id }, notDesktop);
export const setProjectPinned = (id: string, pinned: boolean) =>
  call<Json>('set_project_pinned', { id, pinned }, notDesktop);
export const deleteProject = (id: string) => call<Json>('delete_project', { id }, notDesktop);
export const pickFolder = () => call<string | null>('pick_folder', {}, nil());
export const installExample = (name: string) => call<Json>('install_example', { name }, notDesktop);
export const addFilesToWorkspace = () => call<List>('add_files_to_workspace', {}, emptyList());
export const addTextToWorkspace = (filename: string, content: string) =>
  call<Json>('add_text_to_workspace', { filename, content }, notDesktop);
export const addBinaryToWorkspace = (filename: string, base64: string) =>
  call<Json>('add_binary_to_workspace', { filename, base64 }, notDesktop);
export const addPathsToWorkspace = (paths: string[]) =>
  call<List>('add_paths_to_workspace', { paths }, emptyList());
export const discardWorkspaceFile = (name: string) =>
  call<void>('discard_workspace_file', { name }, nothing);
