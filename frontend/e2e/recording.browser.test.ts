// The recording of the agent's writes against the real agent server: the scripted model, like some
// real providers, numbers its tool calls afresh in every answer, and each turn's write of the same
// file must still reach the back end as a version of its own. The back end is the desktop bridge
// stand-in, which keeps every call.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { pageErrors } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');
const REPLY = 'The file is written.';

let harness: Harness;
let agent: AgentServer;
let workspace: string;

beforeAll(async () => {
  [harness, agent] = await Promise.all([startHarness(), startAgentServer({ hosted: true })]);
  workspace = join(agent.root, 'work');
  await mkdir(workspace, { recursive: true });
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

async function send(page: Page, text: string) {
  const box = page.locator('.composer__input:visible');
  await box.fill(text);
  const sendButton = page.getByRole('button', { name: 'Send', exact: true });
  await expect.poll(() => sendButton.isEnabled(), { timeout: 90_000 }).toBe(true);
  await box.press('Enter');
}

const recorded = (page: Page) =>
  page.evaluate(() =>
    (
      window as unknown as {
        __fakeBridge: { calls: { command: string; args: { path?: string; content?: string } }[] };
      }
    ).__fakeBridge.calls
      .filter((call) => call.command === 'record_provenance')
      .map((call) => [call.args.path, call.args.content]),
  );

it("records each turn's write of the same file", async () => {
  const { page, errors } = await harness.openPage();
  await page.addInitScript({ path: fakeBridge });
  await page.addInitScript(
    ({ base, password, folder }) => {
      Object.assign(
        (window as unknown as { __fakeBridge: { answers: object } }).__fakeBridge.answers,
        {
          tamsu_status: { managed: true, signedIn: true, labName: null },
          start_runtime: base,
          runtime_password: password,
          runtime_started_at: 1,
          workspace_path: folder,
          workspace_base: folder,
          new_dated_workspace: folder,
          set_workspace: folder,
          get_approval_mode: 'approve',
          list_projects: [],
        },
      );
      localStorage.setItem('ruvo.onboarding.tour.v1', '1');
    },
    { base: agent.base, password: agent.password, folder: workspace },
  );
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${harness.base}/live`);
  const answers = page.locator('.agent-message').filter({ hasText: REPLY });
  for (const [turn, content] of [
    [1, 'print("fit v1")'],
    [2, 'print("fit v2")'],
  ] as const) {
    const calls = [{ name: 'write', args: { filePath: 'fit.py', content } }];
    await send(page, `Write the fit.\nCALLS: ${JSON.stringify(calls)}`);
    await expect.poll(() => answers.count(), { timeout: 120_000 }).toBe(turn);
  }
  await expect
    .poll(() => recorded(page), { timeout: 60_000 })
    .toEqual([
      ['fit.py', 'print("fit v1")'],
      ['fit.py', 'print("fit v2")'],
    ]);
  expect(pageErrors(errors)).toEqual([]);
});
