// The back end's commands for remote compute, SSH and system status.
import { answer, call, notDesktop, nothing } from './channel';
import { emptyList, nil, type Json, type List } from './commandFallbacks';

export const listSshHosts = () => call<List>('list_ssh_hosts', {}, emptyList());
export const computeMachines = () => call<List>('compute_machines', {}, emptyList());
export const addComputeMachine = (host: string) =>
  call<Json>('add_compute_machine', { host, label: null }, notDesktop);
export const removeComputeMachine = (host: string) =>
  call<Json>('remove_compute_machine', { host }, notDesktop);
export const computeProbe = (host: string) => call<Json>('compute_probe', { host }, notDesktop);
export const computeJobs = (host: string) => call<List>('compute_jobs', { host }, emptyList());
export const computeCancel = (host: string, jobId: string) =>
  call<Json>('compute_cancel', { host, jobId }, notDesktop);
export const sshSharingSupported = () => call<boolean>('ssh_sharing_supported', {}, answer(false));
export const sshSessions = () => call<List>('ssh_sessions', {}, emptyList());
export const sshConnect = (host: string) => call<Json>('ssh_connect', { host }, notDesktop);
export const sshAnswer = (host: string, secret: string) =>
  call<Json>('ssh_answer', { host, secret }, notDesktop);
export const sshDisconnect = (host: string) => call<void>('ssh_disconnect', { host }, nothing);
export const modalStatus = () => call<Json>('modal_status', {}, nil());
export const systemResources = () => call<Json>('system_resources', {}, nil());
export const listeningPorts = () => call<List>('listening_ports', {}, emptyList());
export const awakeHold = (on: boolean) => call<void>('awake_hold', { on }, nothing);
