// The back end's commands for the account, its usage and plan limits.
import { call, notDesktop, nothing } from './channel';
import { nil, type Dict, type Json } from './commandFallbacks';

export const tamsuStatus = () => call<Json>('tamsu_status', {}, nil());
export const tamsuDeviceStart = () => call<Json>('tamsu_device_start', {}, notDesktop);
export const tamsuDevicePoll = (deviceCode: string) =>
  call<string>('tamsu_device_poll', { deviceCode }, notDesktop);
export const tamsuSignOut = () => call<void>('tamsu_sign_out', {}, nothing);
const planUsage = () => call<Json>('plan_usage', {}, nil());

/** The usage answer with the plan's rate windows added as `plan` (undefined when they fail). */
export async function agentUsage(todayStartMs: number, weekStartMs: number): Promise<Json> {
  const usage = await call<Dict | null>('agent_usage', { todayStartMs, weekStartMs }, nil());
  if (usage == null || typeof usage !== 'object') return usage;
  const plan = await planUsage().catch(() => undefined);
  return { ...usage, plan };
}
