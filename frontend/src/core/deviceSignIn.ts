// The device-code sign-in: the codes the service hands out and the loop that waits for the user
// to confirm in the browser.
import { asObject } from './jsonShape';

export interface DeviceCode {
  device_code: string;
  user_code: string;
  verification_uri_complete: string;
  expires_in: number;
  interval: number;
}

export type PollEnd = 'granted' | 'expired' | 'denied' | 'stopped';

/** The service may ask for a longer pause between polls; each such answer adds this much. */
export const SLOW_DOWN_SECONDS = 5;

export interface PollDeps {
  poll: (deviceCode: string) => Promise<string>;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
  /** False once a newer attempt began or the screen went away. */
  isCurrent: () => boolean;
  onFailure: (error: unknown) => void;
}

const seconds = (value: unknown) =>
  typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;

/** The start answer, or null when it lacks what the screen needs. */
export function readDeviceCode(raw: unknown): DeviceCode | null {
  const value = asObject(raw);
  if (!value) return null;
  const text = (key: string) => (typeof value[key] === 'string' ? value[key] : '');
  if (!text('device_code') || !text('user_code')) return null;
  return {
    device_code: text('device_code'),
    user_code: text('user_code'),
    verification_uri_complete: text('verification_uri_complete') || text('verification_uri'),
    expires_in: seconds(value.expires_in),
    interval: seconds(value.interval),
  };
}

/** Polls until the code is granted, refused or expired, or the attempt is no longer current. */
export async function pollDeviceCode(code: DeviceCode, deps: PollDeps): Promise<PollEnd> {
  const deadline = deps.now() + code.expires_in * 1000;
  let interval = Math.max(1, code.interval);
  for (;;) {
    await deps.sleep(interval * 1000);
    if (!deps.isCurrent()) return 'stopped';
    if (deps.now() >= deadline) return 'expired';
    let outcome: string;
    try {
      outcome = await deps.poll(code.device_code);
    } catch (error) {
      if (!deps.isCurrent()) return 'stopped';
      deps.onFailure(error);
      continue;
    }
    if (!deps.isCurrent()) return 'stopped';
    if (outcome === 'granted' || outcome === 'expired' || outcome === 'denied') return outcome;
    if (outcome === 'slow_down') interval += SLOW_DOWN_SECONDS;
  }
}

/** What went wrong, without the back end's own "could not reach Tamsu" that the page says itself. */
export function unreachableReason(text: string): string {
  return text.replace(/^could not reach tamsu:\s*/i, '');
}
