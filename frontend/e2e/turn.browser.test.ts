// A whole turn of the application in a real Chromium against the real agent server, whose
// scripted model asks for a permission and then asks the user a question: both cards are answered
// in the conversation pane, the answers reach the server and the turn goes on. The desktop
// window's command channel is played by tests/fakes/scripted-desktop-bridge.js.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { picturesFolder, picturesInBothThemes } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');
const REPLY = 'The file is written.';

let harness: Harness;
let agent: AgentServer;
let workspace: string;

beforeAll(async () => {
  await mkdir(picturesFolder, { recursive: true });
  // Shell commands need the user's approval, as with the "Approve for me" mode.
  [harness, agent] = await Promise.all([
    startHarness(),
    startAgentServer({ hosted: true, config: { permission: { bash: 'ask' } } }),
  ]);
  workspace = join(agent.root, 'work');
  await mkdir(workspace, { recursive: true });
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

async function openDesktop() {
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
          // Every draft starts in the one folder the server works in.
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
  return { page, errors };
}

async function send(page: Page, text: string) {
  const box = page.locator('.composer__input:visible');
  await box.fill(text);
  // Sending waits for the runtime's connection and for the turn before to end.
  const sendButton = page.getByRole('button', { name: 'Send', exact: true });
  await expect.poll(() => sendButton.isEnabled(), { timeout: 90_000 }).toBe(true);
  await box.press('Enter');
}

/** The parts of the shown conversation's messages, as the server stored them. */
const storedParts = (page: Page) =>
  page.evaluate(async () => {
    const store = (
      window as unknown as {
        __tamsuSessionStore: {
          getState(): {
            currentId: string | null;
            agentClient(): { getMessages(id: string): Promise<{ parts: unknown[] }[]> } | null;
          };
        };
      }
    ).__tamsuSessionStore.getState();
    const id = store.currentId;
    const client = store.agentClient();
    if (!id || !client) return [];
    return (await client.getMessages(id)).flatMap((message) => message.parts) as {
      type?: string;
      tool?: string;
      text?: string;
      state?: { status?: string; output?: string };
    }[];
  });

it('answers a permission with "Allow once" and a question with one click, and the turn goes on', async () => {
  const { page, errors } = await openDesktop();
  const answers = page.locator('.agent-message').filter({ hasText: REPLY });

  const run = [{ name: 'bash', args: { command: 'echo allowed', description: 'Print a word' } }];
  await send(page, `Check that commands run.\nCALLS: ${JSON.stringify(run)}`);
  const permission = page.locator('[data-interaction="permission"]');
  await permission.waitFor({ timeout: 90_000 });
  expect(await permission.textContent()).toContain('The agent asks permission: bash');
  expect(await page.locator('.conversation-pane__status').textContent()).toContain('Paused');
  await picturesInBothThemes(page, 'turn-permission');
  await permission.getByRole('button', { name: 'Allow once' }).click();
  await answers.first().waitFor({ timeout: 90_000 });
  expect(await permission.count()).toBe(0);
  // The draft became a session while the server stored the prompt: the bubble keeps its text.
  expect(await page.locator('.user-message__bubble').first().textContent()).toContain(
    'Check that commands run.',
  );
  await expect
    .poll(async () =>
      (await storedParts(page)).some(
        (part) =>
          part.tool === 'bash' &&
          part.state?.status === 'completed' &&
          part.state.output?.trim() === 'allowed',
      ),
    )
    .toBe(true);

  const ask = [
    {
      name: 'question',
      args: {
        questions: [
          {
            question: 'Which scale should the y axis use?',
            header: 'Scale',
            options: [
              { label: 'Logarithmic', description: 'Shows the straight-line decay' },
              { label: 'Linear', description: 'Shows the counts as measured' },
            ],
          },
        ],
      },
    },
  ];
  await send(page, `Make the figure.\nCALLS: ${JSON.stringify(ask)}`);
  const question = page.locator('[data-interaction="question"]');
  await question.waitFor({ timeout: 90_000 });
  expect(await question.textContent()).toContain('Which scale should the y axis use?');
  await picturesInBothThemes(page, 'turn-question');
  await question.getByRole('radio', { name: /^Logarithmic/ }).click();
  await expect.poll(() => question.count(), { timeout: 60_000 }).toBe(0);
  await expect.poll(() => answers.count(), { timeout: 90_000 }).toBe(2);
  const asked = (await storedParts(page)).find((part) => part.tool === 'question');
  expect(asked?.state?.status).toBe('completed');
  expect(asked?.state?.output).toContain('Logarithmic');
  await picturesInBothThemes(page, 'turn-answered');

  // A new conversation quotes this one for the agent: its first question and its conclusion.
  const quotedId = await page.evaluate(
    () =>
      (
        window as unknown as { __tamsuSessionStore: { getState(): { currentId: string | null } } }
      ).__tamsuSessionStore.getState().currentId,
  );
  await page.getByRole('button', { name: 'New conversation' }).first().click();
  const box = page.locator('.composer__input:visible');
  await box.click();
  await box.pressSequentially('Carry on from #');
  const option = page.locator('.composer__option').first();
  await option.waitFor();
  await option.click();
  await page.locator('.composer__chip--reference').waitFor();
  await box.press('Enter');
  await expect
    .poll(
      () =>
        page.evaluate((before) => {
          const id = (
            window as unknown as {
              __tamsuSessionStore: { getState(): { currentId: string | null } };
            }
          ).__tamsuSessionStore.getState().currentId;
          return id !== null && id !== before;
        }, quotedId),
      { timeout: 60_000 },
    )
    .toBe(true);
  await expect
    .poll(async () => (await storedParts(page)).find((part) => part.type === 'text')?.text ?? '', {
      timeout: 60_000,
    })
    .toMatch(
      /^<referenced-conversation title="[^"]*">\nAsked: Check that commands run\.[\s\S]*\n\nConcluded: The file is written\.\n<\/referenced-conversation>\n\nCarry on from/,
    );
  expect(errors).toEqual([]);
});
