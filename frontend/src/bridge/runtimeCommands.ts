// The back end's commands for the agent runtime: starting it, its failures, its proxy and the
// folders trusted to configure it.
import { answer, call, nothing } from './channel';
import { nil, type Json } from './commandFallbacks';
import { folderTrustAnswer, type FolderAgentTrust } from '../core/folderTrust';

export const startRuntime = () => call<Json>('start_runtime', {}, nil());
export const restartRuntime = () => call<Json>('restart_runtime', {}, nil());
export const runtimeStartedAt = () => call<number>('runtime_started_at', {}, answer(0));
/** The runtime's exit count and last failure text, or null while it has not failed. */
export const runtimeFailure = () =>
  call<{ exits: number; message: string } | null>('runtime_failure', {}, nil());
export const runtimePassword = () => call<string | null>('runtime_password', {}, nil());
export const takeConfigQuarantineNotice = () =>
  call<Json>('take_config_quarantine_notice', {}, nil());
export const getProxySetting = () => call<Json>('get_proxy_setting', {}, nil());
export const folderAgentTrust = (directory: string) =>
  call<FolderAgentTrust>('folder_agent_trust', { directory }, answer(folderTrustAnswer()));
export const storedSessionFolder = (sessionId: string) =>
  call<string | null>('stored_session_folder', { sessionId }, nil());
export const runtimeWithholdsFolderConfig = () =>
  call<boolean>('folder_config_withheld', {}, answer(false));
export const trustFolder = (directory: string, fingerprint: string) =>
  call<null>('trust_folder', { directory, fingerprint }, nil());
/** The back end reads `url` only in the custom mode but always requires it: none is empty. */
export const setProxySetting = (mode: string, url: string | null) =>
  call<void>('set_proxy_setting', { mode, url: url ?? '' }, nothing);
