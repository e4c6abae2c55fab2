// The back end's commands for terminals, agent connectors and the command-line shim.
import { call, notDesktop, nothing, orElse, rejectWith } from './channel';
import { nil, type Json } from './commandFallbacks';

export const terminalOpen = (id: string, cwd: string | null, cols: number, rows: number) =>
  call<Json>('terminal_open', { id, cwd, cols, rows }, notDesktop);
/** The pair [data event, exit event]. */
export const terminalEventNames = (id: string) =>
  call<[string, string]>('terminal_event_names', { id }, notDesktop);
export const terminalWrite = (id: string, data: string) =>
  call<void>('terminal_write', { id, data }, notDesktop);
/** Says the emulator has parsed one delivery of the terminal's output, so more may come. */
export const terminalOutputParsed = (id: string) =>
  orElse(call<void>('terminal_output_parsed', { id }, nothing), undefined);
export const terminalResize = (id: string, cols: number, rows: number) =>
  call<void>('terminal_resize', { id, cols, rows }, notDesktop);
export const terminalClose = (id: string) =>
  orElse(call<void>('terminal_close', { id }, nothing), undefined);
export const terminalEnvPrune = (open: string[]) =>
  orElse(call<void>('terminal_env_prune', { open }, nothing), undefined);
export const terminalProbe = () => orElse(call<Json>('terminal_probe', {}, nil()), null);

const ACP_IN_BROWSER = 'ACP agents run on the desktop host, not in the browser client';
export const acpStart = (agentId: string, command: string, args: string[]) =>
  call<void>('acp_start', { agentId, command, args }, rejectWith(ACP_IN_BROWSER));
export const acpSend = (agentId: string, line: string) =>
  call<void>('acp_send', { agentId, line }, rejectWith(ACP_IN_BROWSER));
export const acpStop = (agentId: string) =>
  call<void>('acp_stop', { agentId }, rejectWith(ACP_IN_BROWSER));
export const cliShimStatus = () => call<Json>('cli_shim_status', {}, nil());
export const installCliShim = () => call<Json>('install_cli_shim', {}, nil());
