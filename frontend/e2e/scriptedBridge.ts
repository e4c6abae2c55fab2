// What a page's scripted desktop bridge (tests/fakes/scripted-desktop-bridge.js) was asked, and
// the answers it gives.
import type { Page } from 'playwright-core';

interface ScriptedBridge {
  calls: { command: string; args: unknown }[];
  answers: Record<string, unknown>;
}

/** The arguments of every call of `command` so far, in order. */
export const bridgeCalls = (page: Page, command: string) =>
  page.evaluate(
    (name) =>
      (window as unknown as { __fakeBridge: ScriptedBridge }).__fakeBridge.calls
        .filter((call) => call.command === name)
        .map((call) => call.args),
    command,
  );

/** From now on `command` answers `value`. */
export const setBridgeAnswer = (page: Page, command: string, value: unknown) =>
  page.evaluate(
    ([name, given]) => {
      (window as unknown as { __fakeBridge: ScriptedBridge }).__fakeBridge.answers[name] = given;
    },
    [command, value] as const,
  );
