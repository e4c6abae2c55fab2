// The back end's commands for MCP proxy modes, the agent browser and computer use.
import { call, notDesktop, nothing, orElse } from './channel';
import { emptyList, nil, type Json, type List } from './commandFallbacks';

export const detectUserBrowser = () => call<Json>('detect_user_browser', {}, nil());
export const detectChrome = () => orElse(call<Json>('detect_chrome', {}, nil()), null);
export const setupBrowserChrome = () => call<Json>('setup_browser_chrome', {}, notDesktop);
export const agentBrowserBin = () => call<Json>('agent_browser_bin', {}, notDesktop);
export const browserMcpBin = () => call<Json>('browser_mcp_bin', {}, notDesktop);
export const agentBrowserProfiles = () =>
  orElse(call<List>('agent_browser_profiles', {}, emptyList()), []);
export const closeAgentBrowser = () => call<void>('close_agent_browser', {}, nothing);
export const setupScienceMcp = (pkg: string) =>
  call<Json>('setup_science_mcp', { package: pkg }, notDesktop);
export const computerUseStatus = () => call<Json>('computer_use_status', {}, nil());
export const openComputerUsePermissions = (permission?: string | null) =>
  call<void>('open_computer_use_permissions', { permission: permission ?? null }, nothing);
