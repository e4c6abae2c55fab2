// The stall guard's warnings: when a silent turn or a repeated call is worth one, and showing each
// once until the turn moves on.
import type { StallGuardDeps, StallSettings, StallState } from './stallTypes';

const REMEMBERED_WARNINGS = 4000;

export function createStallWarnings(
  deps: StallGuardDeps,
  settingsNow: () => StallSettings,
  states: Map<string, StallState>,
) {
  /** Shown warnings in the order they were shown, so that the oldest are forgotten first. */
  const shown = new Set<string>();

  function forgetSession(sessionId: string): void {
    for (const key of shown) if (key.startsWith(`${sessionId}:`)) shown.delete(key);
  }

  function remember(key: string): void {
    shown.add(key);
    if (shown.size > REMEMBERED_WARNINGS) shown.delete(shown.values().next().value!);
  }

  const silenceKey = (sessionId: string) => `${sessionId}:A`;
  const repeatKey = (sessionId: string, fingerprint: string) => `${sessionId}:B:${fingerprint}`;

  function show(sessionId: string, key: string, channel: 'A' | 'B', text: string, title: string) {
    remember(key);
    deps.defer(() => {
      if (states.get(sessionId)?.turnRunning) deps.addLine(sessionId, key, text);
    });
    deps.notify(title, deps.sessionTitle(sessionId) || sessionId);
    deps.log(`stall guard: ${sessionId} → channel ${channel} (${key})`);
  }

  function checkSilence(sessionId: string, state: StallState): boolean {
    const settings = settingsNow();
    if (!settings.channelAEnabled || settings.silenceMinutes <= 0 || !state.turnRunning)
      return false;
    if (state.lastActivityAt === null) return false;
    if (deps.now() - state.lastActivityAt < settings.silenceMinutes * 60000) return false;
    const key = silenceKey(sessionId);
    if (!shown.has(key)) {
      const texts = deps.texts();
      show(sessionId, key, 'A', texts.silence(settings.silenceMinutes), texts.silenceTitle);
    }
    return true;
  }

  function evaluate(sessionId: string, state: StallState): void {
    const settings = settingsNow();
    if (checkSilence(sessionId, state)) return;
    if (!settings.channelBEnabled || settings.repeatThreshold < 2) return;
    const fingerprint = state.runFingerprint;
    if (fingerprint === null || state.runCount < settings.repeatThreshold) return;
    const key = repeatKey(sessionId, fingerprint);
    if (shown.has(key)) return;
    const texts = deps.texts();
    show(sessionId, key, 'B', texts.repeat(state.runCount), texts.repeatTitle);
  }

  return { checkSilence, evaluate, forgetSession, forget: (key: string) => shown.delete(key) };
}
