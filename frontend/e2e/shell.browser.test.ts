// The application shell in a real Chromium against the real agent server: device sign-in, the
// home screen, projects in the sidebar, History with its Markdown export, the palettes, screen
// shortcuts, the tour, error toasts and confirmations; pictures of each in both themes and sizes.
// The desktop window's command channel is played by tests/fakes/scripted-desktop-bridge.js.
import { mkdir, readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { AgentServerClient } from '../src/agent/agentServerClient';
import { startHarness, type Harness } from './harness';
import { bridgeCalls, setBridgeAnswer } from './scriptedBridge';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { picturesFolder, picturesInBothThemes, picturesInLanguages } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');

let harness: Harness;
let agent: AgentServer;
let workspace: string;
let projectPath: string;
const sessionIds: Record<string, string> = {};

beforeAll(async () => {
  await mkdir(picturesFolder, { recursive: true });
  [harness, agent] = await Promise.all([startHarness(), startAgentServer()]);
  workspace = join(agent.root, 'base');
  projectPath = join(workspace, 'projects', 'dose-response');
  await mkdir(projectPath, { recursive: true });
  const client = (directory: string) =>
    new AgentServerClient({ baseUrl: agent.base, password: agent.password, directory });
  for (const title of ['Fit the growth curve', 'Figures | tables', 'Literature check'])
    sessionIds[title] = await client(workspace).createSession(title);
  await client(projectPath).createSession('Dose-response fit');
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

/** Answers of the desktop back end for a signed-in computer with one project. */
function desktopAnswers(server: AgentServer, base: string, project: string) {
  return {
    tamsu_status: { managed: true, signedIn: true, labName: 'Growth Lab' },
    start_runtime: server.base,
    runtime_password: server.password,
    runtime_started_at: 1,
    workspace_path: base,
    workspace_base: base,
    get_approval_mode: 'approve',
    list_projects: [
      {
        id: 'dose-response',
        name: 'Dose response',
        path: project,
        createdAt: 1_700_000_000_000,
        pinned: false,
        imported: false,
      },
    ],
  };
}

async function openDesktop(answers: Record<string, unknown>, path = '/live') {
  const { page, errors } = await harness.openPage();
  await page.addInitScript({ path: fakeBridge });
  await page.addInitScript((table) => {
    Object.assign(
      (window as unknown as { __fakeBridge: { answers: object } }).__fakeBridge.answers,
      table,
    );
    // Each page starts from a clean profile, in the system theme the test picks; reloads keep it.
    if (!sessionStorage.getItem('tamsu.test.started')) {
      sessionStorage.setItem('tamsu.test.started', '1');
      localStorage.clear();
      localStorage.setItem('ruvo.theme.v2', 'system');
      localStorage.setItem('ruvo.onboarding.tour.v1', '1');
    }
  }, answers);
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + path);
  return { page, errors };
}

it('signs in by device code: the code, the polling, and the application after the grant', async () => {
  const { page, errors } = await openDesktop({
    ...desktopAnswers(agent, workspace, projectPath),
    tamsu_status: { managed: true, signedIn: false, labName: null },
    tamsu_device_start: {
      device_code: 'dev-123',
      user_code: 'KQ4P-7XTM',
      verification_uri: 'https://tamsu.example/device',
      verification_uri_complete: 'https://tamsu.example/device?code=KQ4P-7XTM',
      expires_in: 600,
      interval: 0,
    },
    tamsu_device_poll: 'pending',
  });
  await page.getByRole('heading', { name: 'Sign in to Tamsu' }).waitFor();
  await picturesInBothThemes(page, 'shell-sign-in');
  await page.getByRole('button', { name: 'Sign in with Tamsu' }).click();
  await page.getByText('KQ4P-7XTM', { exact: true }).waitFor();
  expect(await bridgeCalls(page, 'open_url')).toEqual([
    { url: 'https://tamsu.example/device?code=KQ4P-7XTM' },
  ]);
  // An interval of 0 is polled every second; a failed poll shows its text and polling goes on.
  await setBridgeAnswer(page, 'tamsu_device_poll', { error: 'connection reset' });
  await page.getByText('Could not reach Tamsu: connection reset').waitFor({ timeout: 60_000 });
  await setBridgeAnswer(page, 'tamsu_device_poll', 'pending');
  await picturesInBothThemes(page, 'shell-sign-in-code');
  await setBridgeAnswer(page, 'tamsu_status', {
    managed: true,
    signedIn: true,
    labName: 'Growth Lab',
  });
  await setBridgeAnswer(page, 'tamsu_device_poll', 'granted');
  await page.getByRole('heading', { name: 'Start with…' }).waitFor({ timeout: 60_000 });
  expect(
    (await bridgeCalls(page, 'tamsu_device_poll')).every(
      (args) => JSON.stringify(args) === '{"deviceCode":"dev-123"}',
    ),
  ).toBe(true);
  // Only now does the application start its agent runtime.
  expect(await bridgeCalls(page, 'start_runtime')).not.toEqual([]);
  expect(errors).toEqual([]);
  await page.close();
});

it('an expired code brings the sign-in button back with its message', async () => {
  const { page } = await openDesktop({
    ...desktopAnswers(agent, workspace, projectPath),
    tamsu_status: { managed: true, signedIn: false, labName: null },
    tamsu_device_start: {
      device_code: 'dev-9',
      user_code: 'AAAA-BBBB',
      verification_uri_complete: 'https://tamsu.example/d',
      expires_in: 0,
      interval: 1,
    },
  });
  await page.getByRole('button', { name: 'Sign in with Tamsu' }).click();
  await page.getByText('The code expired. Start again.').waitFor({ timeout: 60_000 });
  await page.getByRole('button', { name: 'Sign in with Tamsu' }).waitFor();
  expect(await bridgeCalls(page, 'tamsu_device_poll')).toEqual([]);
  await page.close();
});

it('shows home with its starters, and a failing example shows its error toast', async () => {
  const { page, errors } = await openDesktop({
    ...desktopAnswers(agent, workspace, projectPath),
    install_example: { error: 'disk full' },
  });
  await page.getByRole('heading', { name: 'Start with…' }).waitFor({ timeout: 60_000 });
  await page.getByText('Fit the growth curve').waitFor({ timeout: 60_000 });
  await picturesInBothThemes(page, 'shell-home');

  await page.getByRole('button', { name: /Explore an example: climate trends/ }).click();
  await page.getByRole('button', { name: 'Could not set up the example: disk full' }).waitFor();
  await picturesInBothThemes(page, 'shell-toast');
  // A conversation that finished out of sight waits in the inbox until it is opened.
  await page.evaluate(
    (id) => localStorage.setItem('ruvo.inbox.finished.v1', JSON.stringify([id])),
    sessionIds['Literature check']!,
  );
  await page.reload();
  const inbox = page.getByRole('region', { name: 'Inbox' });
  await inbox.getByRole('button', { name: /Literature check/ }).waitFor({ timeout: 60_000 });
  await picturesInBothThemes(page, 'shell-inbox');
  await inbox.getByRole('button', { name: /Literature check/ }).click();
  await expect
    .poll(() => new URL(page.url()).pathname, { timeout: 60_000 })
    .toBe(`/live/${sessionIds['Literature check']}`);
  await inbox.waitFor({ state: 'detached' });
  expect(await page.evaluate(() => localStorage.getItem('ruvo.inbox.finished.v1'))).toBe('[]');
  expect(errors).toEqual([]);
  await page.close();
});

it('creates, renames, pins and removes a project from the sidebar, asking before removing', async () => {
  const answers = desktopAnswers(agent, workspace, projectPath);
  const { page, errors } = await openDesktop(answers);
  const sidebar = page.getByRole('navigation', { name: 'Sidebar' });
  await sidebar.getByText('Dose response').waitFor();
  await sidebar.getByText('Dose-response fit').waitFor({ timeout: 60_000 });

  const created = {
    id: 'growth',
    name: 'Growth assays',
    path: join(workspace, 'projects', 'growth'),
    createdAt: Date.now(),
    pinned: false,
    imported: false,
  };
  await setBridgeAnswer(page, 'create_project', created);
  await setBridgeAnswer(page, 'list_projects', [...answers.list_projects, created]);
  await sidebar.getByRole('button', { name: 'Add project' }).click();
  await page.getByRole('menuitem', { name: 'Start from scratch' }).click();
  const field = page.getByRole('textbox', { name: 'Project name' });
  expect(await field.inputValue()).toBe('New project');
  await picturesInBothThemes(page, 'shell-name-project');
  await field.fill('  Growth assays ');
  await field.press('Enter');
  await sidebar.getByText('Growth assays').waitFor();
  expect(await bridgeCalls(page, 'create_project')).toEqual([{ name: 'Growth assays' }]);
  expect(await bridgeCalls(page, 'set_workspace')).toEqual([
    { path: created.path, ifMissing: 'create' },
  ]);

  // Rename by double-click; Enter submits the trimmed name.
  await setBridgeAnswer(page, 'list_projects', [
    { ...answers.list_projects[0], name: 'Dose curves' },
    created,
  ]);
  await sidebar.getByRole('button', { name: /^Dose response/ }).dblclick();
  const rename = sidebar.getByRole('textbox', { name: 'Rename' });
  await rename.fill(' Dose curves ');
  await rename.press('Enter');
  await sidebar.getByText('Dose curves').waitFor();
  expect(await bridgeCalls(page, 'rename_project')).toEqual([
    { id: 'dose-response', name: 'Dose curves' },
  ]);

  await sidebar.getByRole('button', { name: /^Growth assays/ }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Pin' }).click();
  expect(await bridgeCalls(page, 'set_project_pinned')).toEqual([{ id: 'growth', pinned: true }]);
  await picturesInBothThemes(page, 'shell-sidebar');

  await sidebar.getByRole('button', { name: /^Growth assays/ }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Remove' }).click();
  const dialog = page.getByRole('alertdialog', { name: 'Remove Growth assays?' });
  await dialog
    .getByText('This removes the project from the sidebar. Files on disk will not be deleted.')
    .waitFor();
  await expect
    .poll(() => page.evaluate(() => document.activeElement?.textContent), { timeout: 60_000 })
    .toBe('Cancel');
  await picturesInBothThemes(page, 'shell-confirm-remove');
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  expect(await bridgeCalls(page, 'delete_project')).toEqual([]);
  await sidebar.getByRole('button', { name: /^Growth assays/ }).click({ button: 'right' });
  await page.getByRole('menuitem', { name: 'Remove' }).click();
  await dialog.getByRole('button', { name: 'Remove' }).click();
  await expect
    .poll(() => bridgeCalls(page, 'delete_project'), { timeout: 60_000 })
    .toEqual([{ id: 'growth' }]);
  expect(errors).toEqual([]);
  await page.close();
});

it('asks about a workspace whose configuration does a great deal in a question that fits the window', async () => {
  const programs = Array.from(
    { length: 120 },
    (_, index) => `MCP server "tool-${index}": run ${index}`,
  );
  const answers = {
    ...desktopAnswers(agent, workspace, projectPath),
    folder_agent_trust: {
      trusted: false,
      programs,
      requests: ['provider "openai" at http://127.0.0.1:9'],
      approvals: ['permission rules: bash'],
      instructions: [],
      agents: [],
      sharing: [],
      unreadable: [],
      other: ['opencode.json: small_model', 'file .opencode/whatever.cfg'],
      readWhileUntrusted: ['skill .opencode/skills/notes/SKILL.md'],
      fingerprint: 'sha256:theirs',
    },
  };
  const { page, errors } = await openDesktop(answers);
  await page.setViewportSize({ width: 800, height: 500 });
  const dialog = page.getByRole('alertdialog', { name: 'Agent configuration in this folder' });
  await dialog.getByText('starts programs').waitFor({ timeout: 60_000 });
  await dialog.getByText('sends requests to').waitFor();
  await dialog.getByText('changes approval rules').waitFor();
  const trust = dialog.getByRole('button', { name: 'Trust' });
  const box = await trust.boundingBox();
  expect(box).not.toBeNull();
  expect(box!.y + box!.height).toBeLessThanOrEqual(500);
  // The list scrolls inside the question, whose buttons stay where they are.
  const list = dialog.locator('.confirm__details');
  expect(await list.evaluate((element) => element.scrollHeight > element.clientHeight)).toBe(true);
  await list.evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await dialog.getByText('run 119').waitFor();
  expect(await trust.boundingBox()).toEqual(box);
  // What it does not recognise is listed too, and what the agent reads in any case.
  await dialog.getByText('also holds other settings, trusted with the rest').waitFor();
  await dialog.getByText('file .opencode/whatever.cfg').waitFor();
  await dialog.getByText('is read by the agent even before you trust the folder').waitFor();
  await dialog.getByText('skill .opencode/skills/notes/SKILL.md').waitFor();
  await picturesInBothThemes(page, 'shell-folder-trust');
  await trust.click();
  await expect
    .poll(() => bridgeCalls(page, 'trust_folder'), { timeout: 60_000 })
    .toEqual([{ directory: workspace, fingerprint: 'sha256:theirs' }]);
  expect(errors).toEqual([]);
  await page.close();
});

it('imports a folder inside the base folder in place, and asks how for one outside', async () => {
  const answers = desktopAnswers(agent, workspace, projectPath);
  const { page } = await openDesktop({
    ...answers,
    import_project: (args: { path: string }) => ({
      id: 'imp',
      name: 'data',
      path: args.path,
      createdAt: 1,
      imported: true,
    }),
  });
  const sidebar = page.getByRole('navigation', { name: 'Sidebar' });
  await sidebar.getByText('Dose response').waitFor();
  await setBridgeAnswer(page, 'pick_folder', join(workspace, 'projects', 'data') + '/');
  await sidebar.getByRole('button', { name: 'Add project' }).click();
  await page.getByRole('menuitem', { name: 'Use an existing folder' }).click();
  await expect
    .poll(() => bridgeCalls(page, 'import_project'), { timeout: 60_000 })
    .toEqual([{ path: join(workspace, 'projects', 'data') + '/', mode: 'in-place' }]);

  await setBridgeAnswer(page, 'pick_folder', '/srv/shared/cell-images');
  await sidebar.getByRole('button', { name: 'Add project' }).click();
  await page.getByRole('menuitem', { name: 'Use an existing folder' }).click();
  const dialog = page.getByRole('dialog', { name: 'Import existing folder' });
  await dialog.getByText('Choose how Tamsu should use “cell-images”.').waitFor();
  await picturesInBothThemes(page, 'shell-import');
  await dialog.getByRole('button', { name: /Copy into workspace/ }).click();
  await expect
    .poll(async () => (await bridgeCalls(page, 'import_project')).length, { timeout: 60_000 })
    .toBe(2);
  expect((await bridgeCalls(page, 'import_project'))[1]).toEqual({
    path: '/srv/shared/cell-images',
    mode: 'copy',
  });
  await page.close();
});

it('History lists past conversations and exports them as Markdown with an index', async () => {
  const { page, errors } = await openDesktop(
    { ...desktopAnswers(agent, workspace, projectPath), pick_folder: '/exports' },
    '/history',
  );
  await page.getByRole('heading', { name: 'All sessions' }).waitFor();
  await page
    .getByRole('main')
    .getByRole('button', { name: 'Figures | tables', exact: true })
    .waitFor({ timeout: 60_000 });
  await picturesInBothThemes(page, 'shell-history');

  await page.getByRole('searchbox', { name: 'Search conversations' }).fill('growth');
  await expect
    .poll(() => page.locator('.history__title').allTextContents(), { timeout: 60_000 })
    .toEqual(['Fit the growth curve']);
  await page.getByRole('searchbox', { name: 'Search conversations' }).fill('');
  await expect
    .poll(async () => (await page.locator('.history__title').allTextContents()).length, {
      timeout: 60_000,
    })
    .toBe(4);

  await page.evaluate(() => {
    const bridge = (window as unknown as { __fakeBridge: { answers: Record<string, unknown> } })
      .__fakeBridge;
    let n = 0;
    bridge.answers.write_export_file = (args: { name: string }) =>
      `/exports/${args.name} (${++n}).md`;
  });
  await page.getByRole('button', { name: 'Export' }).click();
  await page.getByRole('alertdialog', { name: 'Export conversations?' }).waitFor();
  await picturesInBothThemes(page, 'shell-export-confirm');
  await page.getByRole('button', { name: 'Choose a folder' }).click();
  await page
    .getByRole('button', { name: 'Exported 4 conversations.' })
    .waitFor({ timeout: 60_000 });
  const written = (await bridgeCalls(page, 'write_export_file')) as {
    directory: string;
    name: string;
    contents: string;
  }[];
  expect(written.map((file) => file.name)).toEqual([
    'Dose-response fit',
    'Literature check',
    'Figures | tables',
    'Fit the growth curve',
    'index',
  ]);
  expect(written.every((file) => file.directory === '/exports')).toBe(true);
  expect(written[2]!.contents).toMatch(/^---\ntitle: "Figures \| tables"\nid: ses_/);
  const index = written[4]!.contents;
  expect(index).toContain('4 conversations, exported ');
  expect(index).toContain(
    ' | Figures \\| tables | [Figures | tables (3).md](Figures%20%7C%20tables%20(3).md) |',
  );
  expect(errors).toEqual([]);
  await page.close();
});

it('the palettes run actions and open conversations; screen shortcuts wrap around', async () => {
  const { page, errors } = await openDesktop(desktopAnswers(agent, workspace, projectPath));
  await page.getByRole('heading', { name: 'Start with…' }).waitFor();
  await page.getByText('Fit the growth curve').waitFor({ timeout: 60_000 });

  await page.keyboard.press('Control+k');
  await page.getByRole('option', { name: 'Open settings' }).waitFor();
  await picturesInBothThemes(page, 'shell-command-palette');
  await page.keyboard.type('settings');
  await page.keyboard.press('Enter');
  await expect.poll(() => new URL(page.url()).pathname, { timeout: 60_000 }).toBe('/settings');

  await page.keyboard.press('Control+Shift+J');
  const jump = page.getByRole('dialog', { name: 'Jump to' });
  await jump.getByText('New session in Default').waitFor();
  await picturesInBothThemes(page, 'shell-jump-palette');
  await page.keyboard.type('literature');
  await jump.getByRole('option', { name: /Literature check/ }).click();
  await expect
    .poll(() => new URL(page.url()).pathname, { timeout: 60_000 })
    .toMatch(/^\/live\/ses_/);

  // Two more Screens in the default project; Ctrl+Shift+] from the last goes to the first. The
  // palette must be gone first: a key pressed while it closes goes to it. The address changes
  // before the screens are drawn, and the screen keys act only once they are.
  await jump.waitFor({ state: 'hidden', timeout: 60_000 });
  await page.locator('main.screen-view').waitFor({ timeout: 60_000 });
  const stored = () =>
    page.evaluate(
      () =>
        JSON.parse(localStorage.getItem('ruvo.layout.v2') ?? '{}') as {
          activeGroupId: string;
          groups: { id: string }[];
        },
    );
  const active = async () => (await stored()).activeGroupId;
  const first = async () => (await stored()).groups[0]?.id;
  // A key's effect may reach the stored layout after the press returns: each look waits for it.
  const seen = new Set([await active()]);
  const newScreen = async () => {
    await page.keyboard.press('Control+t');
    await expect.poll(async () => !seen.has(await active())).toBe(true);
    const id = await active();
    seen.add(id);
    return id;
  };
  await newScreen();
  const last = await newScreen();
  await expect.poll(async () => (await stored()).groups.at(-1)?.id).toBe(last);
  await page.keyboard.press('Control+Shift+BracketRight');
  await expect.poll(async () => (await active()) === (await first())).toBe(true);
  await page.keyboard.press('Control+Shift+BracketLeft');
  await expect.poll(active).toBe(last);
  expect(errors).toEqual([]);
  await page.close();
});

it('the tour starts by itself once, points at the composer, and the palette replays it', async () => {
  const { page, errors } = await openDesktop(desktopAnswers(agent, workspace, projectPath));
  await page.evaluate(() => localStorage.removeItem('ruvo.onboarding.tour.v1'));
  await page.reload();
  // The first start with the composer in view opens the tour by itself.
  await page.getByRole('dialog', { name: 'Welcome to Tamsu' }).waitFor({ timeout: 60_000 });
  await picturesInBothThemes(page, 'shell-tour-welcome');
  await page.getByRole('button', { name: 'Start' }).click();
  await page.getByRole('dialog', { name: 'Ask for anything' }).waitFor();
  const hole = page.locator('.tour__hole');
  await hole.waitFor();
  // Other screens keep their composers mounted, hidden: the tour points at the one in view.
  const input = (await page
    .locator('[data-tour="composer-input"]')
    .filter({ visible: true })
    .boundingBox())!;
  // The spotlight is placed around the composer.
  await expect
    .poll(async () => {
      const around = (await hole.boundingBox())!;
      return (
        around.x < input.x &&
        around.x + around.width > input.x + input.width &&
        around.y < input.y &&
        around.y + around.height > input.y + input.height
      );
    })
    .toBe(true);
  await picturesInBothThemes(page, 'shell-tour-composer');
  await page.keyboard.press('Escape');
  await page.getByRole('dialog', { name: 'Ask for anything' }).waitFor({ state: 'detached' });
  expect(await page.evaluate(() => localStorage.getItem('ruvo.onboarding.tour.v1'))).toBe('1');
  await page.reload();
  await page.getByRole('heading', { name: 'Start with…' }).waitFor({ timeout: 60_000 });
  // The tour decides whether to start once the page shows the composer.
  await page.locator('[data-tour="composer-input"]').waitFor();
  expect(await page.getByRole('dialog', { name: 'Welcome to Tamsu' }).count()).toBe(0);

  await page.keyboard.press('Control+k');
  await page.getByRole('option', { name: 'Replay the guided tour' }).click();
  await page.getByRole('dialog', { name: 'Welcome to Tamsu' }).waitFor();
  for (let step = 0; step < 5; step++)
    await page
      .getByRole('button', { name: 'Next' })
      .or(page.getByRole('button', { name: 'Start' }))
      .click();
  await page.getByRole('dialog', { name: 'Find your work' }).waitFor();
  await page.getByText('Step 5 of 6').waitFor();
  await picturesInBothThemes(page, 'shell-tour-sidebar');
  await page.getByRole('button', { name: 'Next' }).click();
  await page.getByRole('dialog', { name: 'Try it now' }).waitFor();
  await picturesInBothThemes(page, 'shell-tour-starters');
  await page.keyboard.press('Escape');
  await page.getByRole('dialog', { name: 'Try it now' }).waitFor({ state: 'detached' });
  expect(errors).toEqual([]);
  await page.close();
});

it('a conversation dragged from the sidebar carries a card beside the pointer', async () => {
  const { page, errors } = await openDesktop(desktopAnswers(agent, workspace, projectPath));
  const row = page.getByText('Fit the growth curve');
  await row.waitFor({ timeout: 60_000 });
  const box = (await row.boundingBox())!;
  await page.mouse.move(box.x + 20, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(500, 300, { steps: 8 });
  const ghost = page.locator('[data-drag-ghost]');
  await ghost.waitFor();
  expect(await ghost.textContent()).toBe('Fit the growth curve');
  const card = (await ghost.boundingBox())!;
  expect([card.x, card.y]).toEqual([514, 312]);
  await page.mouse.move(620, 380, { steps: 2 });
  await picturesInBothThemes(page, 'shell-drag-ghost');
  await page.mouse.move(box.x + 20, box.y + box.height / 2, { steps: 4 });
  await page.mouse.up();
  await ghost.waitFor({ state: 'detached' });
  expect(errors).toEqual([]);
  await page.close();
});

it('home, a conversation, split screens and History hold in every language at 1000×640', async () => {
  const { page, errors } = await openDesktop(desktopAnswers(agent, workspace, projectPath));
  const fit = sessionIds['Fit the growth curve']!;
  const go = (path: string) =>
    page.evaluate((to) => {
      history.pushState({}, '', to);
      dispatchEvent(new PopStateEvent('popstate'));
    }, path);
  await page.locator('.starters').waitFor({ timeout: 60_000 });
  expect(
    await picturesInLanguages(page, 'shell-home', (shown) => shown.locator('.starters').waitFor()),
  ).toEqual({});
  await go('/history');
  expect(
    await picturesInLanguages(page, 'shell-history', (shown) =>
      shown.locator('.history__title').first().waitFor({ timeout: 60_000 }),
    ),
  ).toEqual({});
  await go(`/live/${fit}`);
  const conversation = (shown: Page) =>
    shown.locator('.composer__input').first().waitFor({ timeout: 60_000 });
  await conversation(page);
  expect(await picturesInLanguages(page, 'shell-conversation', conversation)).toEqual({});
  // The layout of screens is kept across the reloads into each language.
  await page
    .locator('header', { has: page.getByRole('tablist') })
    .getByRole('button', { name: 'Split right' })
    .click();
  expect(
    await picturesInLanguages(page, 'shell-split', async (shown) => {
      await expect.poll(() => shown.locator('[data-leaf-id]').count(), { timeout: 60_000 }).toBe(2);
      await conversation(shown);
    }),
  ).toEqual({});
  expect(errors).toEqual([]);
  await page.close();
});

it('keeps every picture', async () => {
  // A picture that failed to save would leave nothing to look at.
  const sample = await readFile(join(picturesFolder, 'shell-home-dark-1000x640.png'));
  expect(sample.length).toBeGreaterThan(10000);
});
