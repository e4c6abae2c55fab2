// The back end's commands for the agent's configuration and knowledge: approvals, models,
// memory, skills, goals and synced sessions.
import { answer, call, notDesktop, nothing, orElse } from './channel';
import { emptyDict, nil, type Dict, type Json, type List } from './commandFallbacks';
import { gatewayGet } from './gateway';
import { runMode } from './runMode';

export async function getApprovalMode(): Promise<'approve' | 'full'> {
  const mode = await call<Json>('get_approval_mode', {}, answer('approve'));
  return mode === 'full' ? 'full' : 'approve';
}

export const setApprovalMode = (mode: 'approve' | 'full') =>
  call<void>('set_approval_mode', { mode }, nothing);
export const getAgentModels = () => call<Dict>('get_agent_models', {}, emptyDict());
export const setAgentModel = (agent: string, model: string) =>
  call<void>('set_agent_model', { agent, model }, nothing);
export const getAgentVariants = () => call<Dict>('get_agent_variants', {}, emptyDict());
export const setAgentVariant = (agent: string, variant: string) =>
  call<void>('set_agent_variant', { agent, variant }, nothing);
export const removeConfigEntry = (section: string, key: string) =>
  call<void>('remove_config_entry', { section, key }, notDesktop);
export const readMemory = (scope: string, directory?: string | null) =>
  call<string>('read_memory', { scope, directory: directory ?? null }, answer(''));
export const writeMemory = (scope: string, directory: string | null, text: string) =>
  call<void>('write_memory', { scope, directory, text }, nothing);
export const appendMemory = (scope: string, directory: string | null, text: string) =>
  call<void>('append_memory', { scope, directory, text }, nothing);
export const getMemoryEnabled = () => call<boolean>('get_memory_enabled', {}, answer(false));
export const setMemoryEnabled = (enabled: boolean) =>
  call<void>('set_memory_enabled', { enabled }, nothing);
export const readSkillMarkdown = (location: string) =>
  call<{ content: string; editable: boolean }>('read_skill_markdown', { location }, notDesktop);
export const saveSkillMarkdown = (location: string, content: string) =>
  call<void>('save_skill_markdown', { location, content }, notDesktop);
export const installSkillMarkdown = (text: string) =>
  call<string>('install_skill_markdown', { text }, notDesktop);
export const workspaceSkillNames = () => call<string[]>('workspace_skill_names', {}, answer([]));
export const adoptWorkspaceSkills = (known: string[]) =>
  call<string[]>('adopt_workspace_skills', { known }, answer([]));
export const goalState = (sessionId: string) =>
  orElse(call<Json>('goal_state', { sessionId }, nil()), null);
export const goalUpdate = (sessionId: string, action: string) =>
  call<Json>('goal_update', { sessionId, action }, nil());

export async function zenModels(): Promise<string[]> {
  if (runMode.browserMode) {
    const answered = (await gatewayGet('/v1/zen-models')) as { models?: string[] } | null;
    return answered?.models ?? [];
  }
  return call<string[]>('zen_models', {}, answer([]));
}

export const syncCheckDir = (dir: string) => call<void>('sync_check_dir', { dir }, notDesktop);
export const syncListMirror = (dir: string) => call<List>('sync_list_mirror', { dir }, notDesktop);
export const syncExportSession = (
  sessionId: string,
  dir: string,
  previousHash: string | null,
  asNew: boolean,
) => call<Json>('sync_export_session', { sessionId, dir, previousHash, asNew }, notDesktop);
export const syncImportSession = (dir: string, sessionId: string, replace: boolean) =>
  call<Json>('sync_import_session', { dir, sessionId, replace }, notDesktop);
