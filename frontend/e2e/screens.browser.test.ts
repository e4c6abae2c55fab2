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
import { bridgeCalls } from './scriptedBridge';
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
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

async function openDesktop(path: string, goal: object | null, answers: object = {}) {
  const { page, errors } = await harness.openPage();
  await page.addInitScript({ path: fakeBridge });
  await page.addInitScript(
    ([server, password, base, goalAnswer, models, extra]) => {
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
        ...extra,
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
      answers,
    ] as const,
  );
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + path);
  return { page, errors };
}

interface ExposedStore {
  getState: () => Record<string, unknown> & {
    openArtifact: (ref: object, key: string) => void;
    threads: Record<string, { blocks: { kind: string; text?: string }[] }>;
    draftWorkspaces: Record<string, string>;
  };
}
const sessionStore = (page: Page) =>
  page.evaluateHandle(
    () => (window as unknown as { __tamsuSessionStore: ExposedStore }).__tamsuSessionStore,
  );

/** The folders the drafts of new panes will create their sessions in. */
const draftFolders = async (page: Page) =>
  (await sessionStore(page)).evaluate((store) => Object.values(store.getState().draftWorkspaces));

it('screens as tabs: the address, the split panes, a new empty screen and the tab menu', async () => {
  const fit = sessionIds['Fit the growth curve']!;
  const { page, errors } = await openDesktop(`/live/${fit}`, null);
  await page.getByRole('tab', { name: 'Fit the growth c…' }).waitFor({ timeout: 60_000 });

  await page
    .locator('header', { has: page.getByRole('tablist') })
    .getByRole('button', { name: 'Split right' })
    .click();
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
});

it('a stall warning offers to keep waiting; the goal chip pauses and resumes', async () => {
  const fit = sessionIds['Fit the growth curve']!;
  const { page, errors } = await openDesktop(`/live/${fit}`, {
    objective: 'Fit a logistic growth model to growth.csv and report the doubling time',
    status: 'active',
    autoTurns: 3,
  });
  await page.getByText('auto-turn 3').waitFor({ timeout: 60_000 });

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
  const warning = page.getByText(text);
  await expect
    .poll(
      async () => {
        if ((await warning.count()) === 0) await putWarning();
        return warning.isVisible();
      },
      { timeout: 60_000 },
    )
    .toBe(true);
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
});

it('the pane menu finds, renames, reveals the folder and splits off a terminal', async () => {
  const fit = sessionIds['Fit the growth curve']!;
  const { page, errors } = await openDesktop(`/live/${fit}`, null);
  const pane = page.locator('[data-leaf-id]');
  await page.locator('.conversation-title', { hasText: 'Fit the growth curve' }).waitFor({
    timeout: 60_000,
  });
  // The split asks where the new pane's session works; it goes on in this conversation's folder.
  await page.locator('.pane__header').getByRole('button', { name: 'Split right' }).click();
  const destinations = page.getByRole('menu');
  expect(await destinations.getByText("The new pane's session will be created in").count()).toBe(1);
  expect(
    (await destinations.getByRole('menuitem').allTextContents()).map((item) =>
      item.replace(/\d{4}-\d{2}-\d{2}-\d{4}$/, '<dated>'),
    ),
  ).toEqual([
    'Continue in base',
    'New folder<dated>',
    'Choose another folder…',
    'Terminal in this folder',
  ]);
  await picturesInBothThemes(page, 'screens-split-destination');
  await destinations.getByRole('menuitem', { name: 'Continue in base' }).click();
  await expect.poll(() => pane.count()).toBe(2);
  expect(await draftFolders(page)).toEqual([workspace]);
  await page.locator('[data-leaf-id]').nth(1).getByRole('button', { name: 'Close pane' }).click();
  await expect.poll(() => pane.count()).toBe(1);

  const openMenu = async () => {
    await page
      .locator('.conversation-pane__scroll')
      .click({ button: 'right', position: { x: 40, y: 40 } });
    return page.getByRole('menu', { name: 'Conversation menu' });
  };
  // A text field keeps its own menu.
  await page.locator('.conversation-pane__composer textarea').click({ button: 'right' });
  await page.waitForTimeout(300);
  expect(await page.getByRole('menu', { name: 'Conversation menu' }).count()).toBe(0);
  await page.keyboard.press('Escape');
  let menu = await openMenu();
  // Alone on its screen the pane cannot be closed.
  expect(await menu.getByRole('menuitem').allTextContents()).toEqual([
    'Find…',
    'Rename session…',
    'Reveal working folder',
    'Split right',
    'Split down',
  ]);
  await picturesInBothThemes(page, 'conversation-pane-menu');
  await menu.getByRole('menuitem', { name: 'Find…' }).click();
  await page.getByRole('textbox', { name: 'Find in conversation' }).waitFor();
  await page.keyboard.press('Escape');

  menu = await openMenu();
  await menu.getByRole('menuitem', { name: 'Rename session…' }).click();
  const title = page.getByRole('textbox', { name: 'Rename session…' });
  await title.fill('Fit the growth curve again');
  await title.press('Enter');
  await page.locator('.conversation-title', { hasText: 'Fit the growth curve again' }).waitFor();

  menu = await openMenu();
  await menu.getByRole('menuitem', { name: 'Reveal working folder' }).click();
  expect(await bridgeCalls(page, 'reveal_path')).toEqual([{ path: workspace, root: null }]);

  menu = await openMenu();
  await menu.getByRole('menuitem', { name: 'Split down' }).hover();
  await page.getByRole('menuitem', { name: 'Terminal' }).click();
  await expect.poll(() => pane.count()).toBe(2);
  await page.locator('.terminal-pane').waitFor();

  // Now beside another pane, the conversation's menu offers to close it.
  menu = await openMenu();
  await menu.getByRole('menuitem', { name: 'Close pane' }).click();
  await expect.poll(() => page.locator('.conversation-pane').count()).toBe(0);
  expect(errors).toEqual([]);
  await page.close();
});

it('opens the runs of a session beside it, and evaluates a notebook cell through the agent', async () => {
  const fit = sessionIds['光谱拟合与噪声估计的完整流程说明文档第二版']!;
  const run = {
    runId: 'r1',
    ts: Date.now() - 60_000,
    sessionId: fit,
    command: 'python fit.py --data growth.csv',
    surface: 'local',
    status: 'ok',
    wallMs: 4200,
  };
  const notebook = JSON.stringify({
    cells: [
      {
        cell_type: 'code',
        source: 'rate = 0.42\nprint(rate * 2)',
        outputs: [],
        metadata: {},
        execution_count: null,
      },
    ],
    metadata: { kernelspec: { name: 'python3', language: 'python', display_name: 'Python 3' } },
    nbformat: 4,
    nbformat_minor: 5,
  });
  const { page, errors } = await openDesktop(`/live/${fit}`, null, {
    query_runs_cmd: { rows: [run], total: 1, facets: { status: [], surface: [] } },
    read_artifact: { encoding: 'utf8', data: notebook },
  });
  // The runs toggle shows once the session is known to have runs.
  const toggle = page.getByRole('button', { name: 'Runs' });
  await toggle.waitFor({ timeout: 60_000 });
  await toggle.click();
  const panel = page.getByRole('region', { name: 'Runs' });
  await panel.getByText('python fit.py --data growth.csv').waitFor();
  await picturesInBothThemes(page, 'conversation-runs-panel');
  await panel.getByRole('button', { name: 'Close runs' }).click();
  await panel.waitFor({ state: 'detached' });

  // The notebook beside the conversation hands a cell to the agent to evaluate.
  await (
    await sessionStore(page)
  ).evaluate(
    (store, key) =>
      store.getState().openArtifact(
        {
          kind: 'artifact',
          path: 'fit.ipynb',
          filename: 'fit.ipynb',
          artifact: 'notebook',
          tool: 'write',
        },
        key,
      ),
    fit,
  );
  const cell = page.locator('.notebook-cell').first();
  await cell.hover();
  await picturesInBothThemes(page, 'conversation-notebook-evaluate');
  await cell.hover();
  await cell.getByRole('button', { name: 'Evaluate in the notebook kernel' }).click();
  await page.locator('.user-message', { hasText: 'Evaluate in the notebook kernel:' }).waitFor();
  const sent = await (
    await sessionStore(page)
  ).evaluate((store, key) => store.getState().threads[key]!.blocks[0], fit);
  expect(sent).toMatchObject({
    kind: 'user',
    text: 'Evaluate in the notebook kernel:\n```python\nrate = 0.42\nprint(rate * 2)\n```',
  });
  expect(errors).toEqual([]);
  await page.close();
});
