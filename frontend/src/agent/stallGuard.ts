// Notices a turn that has gone silent (channel A) or keeps making the same tool call with the same
// result (channel B), and asks the user whether to keep waiting or stop it.
import type { AgentEvent } from './agentConnection';
import type { StallGuardDeps, StallSettings, StallState } from './stallTypes';
import { createStallWarnings } from './stallWarnings';
import { asObject, isObject } from '../core/jsonShape';
import { clamp } from '../core/clamp';

export type { StallSettings } from './stallTypes';

export const SILENCE_CHECK_MS = 30000;

export const STALL_DEFAULTS: StallSettings = {
  enabled: false,
  channelAEnabled: false,
  silenceMinutes: 10,
  channelBEnabled: true,
  repeatThreshold: 3,
};

const inRange = (value: unknown, low: number, high: number): number | undefined => {
  if (typeof value !== 'number' || !Number.isFinite(value)) return undefined;
  const rounded = Math.round(value);
  return rounded >= low && rounded <= high ? rounded : undefined;
};

export function readStallSettings(text: string | null): StallSettings {
  if (text === null) return { ...STALL_DEFAULTS };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ...STALL_DEFAULTS };
  }
  const stored = asObject(parsed);
  if (!stored) return { ...STALL_DEFAULTS };
  return {
    enabled: stored.enabled === true,
    channelAEnabled: stored.channelAEnabled === true,
    silenceMinutes: inRange(stored.silenceMinutes, 1, 1440) ?? STALL_DEFAULTS.silenceMinutes,
    channelBEnabled: stored.channelBEnabled !== false,
    repeatThreshold: inRange(stored.repeatThreshold, 2, 100) ?? STALL_DEFAULTS.repeatThreshold,
  };
}

const heldOr = (value: number | undefined, previous: number, low: number, high: number) =>
  value === undefined || !Number.isFinite(value) ? previous : clamp(Math.round(value), low, high);

export function mergeStallSettings(
  previous: StallSettings,
  change: Partial<StallSettings>,
): StallSettings {
  return {
    ...previous,
    ...change,
    silenceMinutes: heldOr(change.silenceMinutes, previous.silenceMinutes, 1, 1440),
    repeatThreshold: heldOr(change.repeatThreshold, previous.repeatThreshold, 2, 100),
  };
}

/** Keys that differ between otherwise identical calls and say nothing about what they do. */
const VOLATILE_KEYS = new Set([
  'timestamp',
  'ts',
  'nonce',
  'requestId',
  'correlationId',
  'traceId',
  'sessionId',
]);

/** A tool input as text that is the same for the same call: sorted keys, volatile keys left out. */
export function canonicalJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  if (isObject(value)) {
    const entries = Object.keys(value)
      .filter((key) => !VOLATILE_KEYS.has(key))
      .sort()
      .map((key) => `${JSON.stringify(key)}:${canonicalJson(value[key])}`);
    return `{${entries.join(',')}}`;
  }
  return JSON.stringify(value) ?? 'null';
}

/** The 32-bit FNV-1a hash over the text's UTF-16 code units, as 8 hexadecimal digits. */
export function fnv1a(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export type StallAction = 'stop' | 'keep-waiting';

export function createStallGuard(deps: StallGuardDeps) {
  let settings = readStallSettings(deps.load());
  const states = new Map<string, StallState>();
  let stopTimer: (() => void) | null = null;

  const clearRun = (state: StallState) => {
    state.runFingerprint = null;
    state.runCount = 0;
    state.lastOutputHash = null;
  };

  const warnings = createStallWarnings(deps, () => settings, states);
  const { checkSilence, evaluate, forgetSession } = warnings;

  const fresh = (running: boolean): StallState => ({
    lastActivityAt: deps.now(),
    runFingerprint: null,
    runCount: 0,
    lastOutputHash: null,
    turnRunning: running,
  });

  function tick(): void {
    for (const [sessionId, state] of states) if (state.turnRunning) checkSilence(sessionId, state);
  }

  function syncTimer(): void {
    const wanted =
      settings.enabled &&
      settings.channelAEnabled &&
      [...states.values()].some((state) => state.turnRunning);
    if (wanted && !stopTimer) stopTimer = deps.startTimer(tick, SILENCE_CHECK_MS);
    if (!wanted && stopTimer) {
      stopTimer();
      stopTimer = null;
    }
  }

  function update(event: AgentEvent, running: boolean): void {
    if (!settings.enabled || event.sessionId === '') return;
    const { sessionId } = event;
    let state = states.get(sessionId);
    if (!state) {
      state = fresh(running);
      states.set(sessionId, state);
    }
    state.lastActivityAt = deps.now();
    const before = { fingerprint: state.runFingerprint, count: state.runCount };
    if (event.type === 'message.agent') clearRun(state);
    else if (event.type === 'tool.updated') {
      if (event.status === 'success' || event.status === 'failed') {
        const fingerprint = `${event.tool}(${canonicalJson(event.input ?? null)})`;
        const hash = fnv1a(event.output ?? '');
        if (fingerprint !== state.runFingerprint) {
          state.runFingerprint = fingerprint;
          state.runCount = 1;
          state.lastOutputHash = hash;
        } else if (hash === state.lastOutputHash) state.runCount += 1;
        else clearRun(state);
      }
    } else if (
      (event.type === 'text.updated' && event.text !== '') ||
      event.type === 'reasoning.updated' ||
      event.type === 'session.retry'
    )
      clearRun(state);
    if (state.runFingerprint !== before.fingerprint || (before.count > 0 && state.runCount === 0))
      forgetSession(sessionId);
    evaluate(sessionId, state);
  }

  function turnStart(sessionId: string): void {
    if (!settings.enabled) return;
    states.set(sessionId, fresh(true));
    syncTimer();
  }

  function turnEnd(sessionId: string): void {
    const state = states.get(sessionId);
    if (state) {
      state.turnRunning = false;
      clearRun(state);
    }
    deps.removeLines(sessionId);
    states.delete(sessionId);
    syncTimer();
  }

  function stallAction(sessionId: string, key: string, action: StallAction): void {
    if (action === 'stop') {
      deps.interrupt(sessionId);
      return;
    }
    const state = states.get(sessionId);
    if (state) {
      state.lastActivityAt = deps.now();
      clearRun(state);
    }
    warnings.forget(key);
    deps.removeLines(sessionId, key);
  }

  function setStallGuard(change: Partial<StallSettings>): void {
    settings = mergeStallSettings(settings, change);
    deps.save(JSON.stringify(settings));
    if (!settings.enabled) {
      deps.removeAllLines();
      states.clear();
    }
    syncTimer();
  }

  return {
    settings: () => settings,
    setStallGuard,
    stallAction,
    update,
    turnStart,
    turnEnd,
    dispose: () => {
      stopTimer?.();
      stopTimer = null;
    },
  };
}
