// Screens, a stall warning and the goal chip in a real Chromium against the real agent server;
// pictures of each in both themes and sizes. The desktop window's command channel is played by
// tests/fakes/scripted-desktop-bridge.js; the page's notifications go to a recording stand-in for
// the browser's Notification, since their way to the desktop's notification service is the window's.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { AgentServerClient } from '../src/agent/agentServerClient';
import { startHarness, type Harness } from './harness';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { picturesFolder, picturesInBothThemes } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');

let harness: Harness;
let agent: AgentServer;
let workspace: string;
const sessionIds: Record<string, string> = {};

beforeAll(async () => {
  await mkdir(picturesFolder, { recursive: true });
  [harness, agent] = await Promise.all([startHarness(), startAgentServer()]);
  workspace = join(agent.root, 'base');
  await mkdir(workspace, { recursive: true });
  const client = new AgentServerClient({
    baseUrl: agent.base,
    password: agent.password,
    directory: workspace,
  });
  for (const title of ['Fit the growth curve', '光谱拟合与噪声估计的完整流程说明文档第二版'])
    sessionIds[title] = await client.createSession(title);
}, 150000);

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

async function openDesktop(path: string, goal: object | null) {
  const { page, errors } = await harness.openPage();
  await page.addInitScript({ path: fakeBridge });
  await page.addInitScript(
    ([server, password, base, goalAnswer, models]) => {
      const bridge = (
        window as unknown as {
          __fakeBridge: { answers: Record<string, unknown> };
        }
      ).__fakeBridge;
      let goalNow = goalAnswer as Record<string, unknown> | null;
      Object.assign(bridge.answers, {
        tamsu_status: { managed: true, signedIn: true, labName: 'Growth Lab' },
        start_runtime: server,
        runtime_password: password,
        runtime_started_at: 1,
        workspace_path: base,
        workspace_base: base,
        get_approval_mode: 'approve',
        list_projects: [],
        goal_state: () => goalNow,
        goal_update: ({ action }: { action: string }) => {
          if (!goalNow || action === 'clear') goalNow = null;
          else goalNow = { ...goalNow, status: action === 'pause' ? 'paused' : 'active' };
          return goalNow;
        },
        'plugin:notification|is_permission_granted': true,
      });
      // The browser's notifications, recorded: title and body of each.
      const shown: [string, string][] = [];
      (window as unknown as { __notifications: typeof shown }).__notifications = shown;
      class RecordedNotification {
        static permission = 'default';
        static requestPermission() {
          return Promise.resolve('denied');
        }
        constructor(title: string, options?: { body?: string }) {
          shown.push([title, options?.body ?? '']);
        }
      }
      Object.assign(window, { Notification: RecordedNotification });
      if (!sessionStorage.getItem('tamsu.test.started')) {
        sessionStorage.setItem('tamsu.test.started', '1');
        localStorage.clear();
        localStorage.setItem('ruvo.theme.v2', 'system');
        localStorage.setItem('ruvo.onboarding.tour.v1', '1');
        localStorage.setItem(
          'ruvo.stallGuard.v1',
          JSON.stringify({ enabled: true, channelBEnabled: true, repeatThreshold: 3 }),
        );
        localStorage.setItem('ruvo.turnNotify.v1', '1');
        // Without the maker's hosted models here, turns run on the scripted model by name.
        localStorage.setItem('ruvo.session.models.v1', JSON.stringify(models));
      }
    },
    [
      agent.base,
      agent.password,
      workspace,
      goal,
      Object.fromEntries(Object.values(sessionIds).map((id) => [id, 'scripted/scripted'])),
    ] as const,
  );
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + path);
  return { page, errors };
}

const bridgeCalls = (page: Page, command: string) =>
  page.evaluate(
    (name) =>
      (
        window as unknown as { __fakeBridge: { calls: { command: string; args: unknown }[] } }
      ).__fakeBridge.calls
        .filter((call) => call.command === name)
        .map((call) => call.args),
    command,
  );

it('screens as tabs: the address, the split panes, a new empty screen and the tab menu', async () => {
  const fit = sessionIds['Fit the growth curve']!;
  const { page, errors } = await openDesktop(`/live/${fit}`, null);
  await page.getByRole('tab', { name: 'Fit the growth c…' }).waitFor({ timeout: 30000 });

  await page.getByRole('button', { name: 'Split right' }).click();
  expect(await page.locator('[data-leaf-id]').count()).toBe(2);
  // A new screen from the menu is empty, and its own tab.
  await page.getByRole('button', { name: 'New screen' }).click();
  await page.getByRole('menuitem', { name: 'New screen' }).click();
  await page.getByText('Empty screen').waitFor();
  await picturesInBothThemes(page, 'screens-empty');

  // The address of a conversation on another screen brings that screen back, its pane focused.
  for (const path of ['/live', `/live/${fit}`]) {
    await page.evaluate((to) => {
      history.pushState({}, '', to);
      dispatchEvent(new PopStateEvent('popstate'));
    }, path);
    await page.waitForTimeout(200);
  }
  await page.getByRole('tab', { name: 'Fit the growth c…', selected: true }).waitFor();

  // Renaming in place, by a double click.
  await page.getByRole('tab', { name: 'Fit the growth c…' }).dblclick();
  const rename = page.getByRole('textbox', { name: 'Rename screen' });
  await rename.fill('Growth');
  await rename.press('Enter');
  await page.getByRole('tab', { name: 'Growth' }).waitFor();

  // The tab's context menu closes a screen with nothing to lose at once.
  await page.getByRole('tab', { name: 'Screen 2' }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Close screen' }).click();
  await page.getByRole('tab', { name: 'Screen 2' }).waitFor({ state: 'detached' });
  await picturesInBothThemes(page, 'screens-split');
  expect(errors).toEqual([]);
  await page.close();
}, 120000);

it('a stall warning offers to keep waiting; the goal chip pauses and resumes', async () => {
  const fit = sessionIds['Fit the growth curve']!;
  const { page, errors } = await openDesktop(`/live/${fit}`, {
    objective: 'Fit a logistic growth model to growth.csv and report the doubling time',
    status: 'active',
    autoTurns: 3,
  });
  await page.getByText('auto-turn 3').waitFor({ timeout: 30000 });

  // A warning line as the stall guard puts it into the thread of a running turn.
  const key = `${fit}:B:read({"filePath":"growth.csv"})`;
  const text =
    'This turn has run the same call 3 times with identical results. Still working, or looping?';
  // The store's own refresh of a running session may replace the thread; put the line back then.
  const putWarning = () =>
    page.evaluate(
      ([id, warningKey, warning]) => {
        const store = (
          window as unknown as {
            __tamsuSessionStore: {
              getState: () => { threads: Record<string, unknown> };
              setState: (fields: object) => void;
            };
          }
        ).__tamsuSessionStore;
        store.setState({
          threads: {
            ...store.getState().threads,
            [id]: {
              loaded: true,
              index: {},
              blocks: [
                { kind: 'user', text: 'Read the growth data and fit the curve.' },
                {
                  kind: 'status-line',
                  tone: 'error',
                  text: warning,
                  stall: { key: warningKey },
                },
              ],
            },
          },
        });
      },
      [fit, key, text] as const,
    );
  await putWarning();
  const warning = page.getByText(text);
  await warning.waitFor();
  await picturesInBothThemes(page, 'screens-stall');
  if ((await warning.count()) === 0) await putWarning();
  await page.getByRole('button', { name: 'Keep waiting' }).click();
  await warning.waitFor({ state: 'detached' });

  // The goal chip pauses, then resumes and sends the continuation prompt.
  await page.getByRole('button', { name: 'Pause the goal (stops auto-continuation)' }).click();
  await page.getByText('paused', { exact: true }).waitFor();
  await picturesInBothThemes(page, 'screens-goal-paused');
  await page.getByRole('button', { name: 'Resume the goal' }).click();
  await page.getByText('auto-turn 3').waitFor();
  expect(await bridgeCalls(page, 'goal_update')).toEqual([
    { sessionId: fit, action: 'pause' },
    { sessionId: fit, action: 'resume' },
  ]);
  expect(errors).toEqual([]);
  await page.close();
}, 120000);
