// The skills, agents and notebooks screens in a real Chromium against the real agent server, with
// the desktop window's command channel played by tests/fakes/scripted-desktop-bridge.js; pictures
// of each in both themes and sizes.
import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';
import { bridgeCalls } from './scriptedBridge';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { pageErrors, picturesFolder, picturesInBothThemes } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');

const SKILL_FILE = `---
name: curve-fit
description: Fits growth curves to plate-reader data and reports the rates.
---

Fit a logistic model to each well and report the growth rate.
`;

let harness: Harness;
let agent: AgentServer;
let workspace: string;

beforeAll(async () => {
  await mkdir(picturesFolder, { recursive: true });
  [harness, agent] = await Promise.all([startHarness(), startAgentServer()]);
  workspace = join(agent.root, 'base', 'growth');
  await mkdir(join(workspace, '.opencode/skills/curve-fit'), { recursive: true });
  await writeFile(join(workspace, '.opencode/skills/curve-fit/SKILL.md'), SKILL_FILE);
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

async function openDesktop(path: string) {
  const { page, errors } = await harness.openPage();
  await page.addInitScript({ path: fakeBridge });
  await page.addInitScript(
    ([server, password, folder, base, skillFile]) => {
      const bridge = (window as unknown as { __fakeBridge: { answers: Record<string, unknown> } })
        .__fakeBridge;
      // The notebooks the base folder holds; the back end names a new one after the free name.
      const notebooks = [
        { path: 'growth/fits/curve.ipynb', modified: 1765960000 },
        { path: 'growth/notebook.ipynb', modified: 1765950000 },
        { path: 'overview.ipynb', modified: 1765900000 },
      ];
      const emptyNotebook = (language: string) =>
        JSON.stringify({
          cells: [{ cell_type: 'code', source: [], metadata: {}, outputs: [] }],
          metadata: { kernelspec: { name: language === 'r' ? 'ir' : 'python3' } },
          nbformat: 4,
          nbformat_minor: 5,
        });
      Object.assign(bridge.answers, {
        tamsu_status: { managed: true, signedIn: true, labName: 'Growth Lab' },
        start_runtime: server,
        runtime_password: password,
        runtime_started_at: 1,
        workspace_path: folder,
        workspace_base: base,
        get_approval_mode: 'approve',
        list_projects: [],
        get_agent_models: { plan: 'tamsu/careful' },
        detect_tools: [
          { name: 'python3', found: true, version: 'Python 3.11.4', managed: false },
          { name: 'uv', found: true, version: 'uv 0.4.30', managed: true },
          { name: 'jupyter', found: true, version: '', managed: true },
          { name: 'R', found: false, version: '', managed: false },
        ],
        read_skill_markdown: () => ({ content: skillFile, editable: true }),
        save_skill_markdown: null,
        list_notebooks: () => notebooks,
        add_text_to_workspace: ({ filename }: { filename: string }) => {
          const taken = notebooks.some((entry) => entry.path === `growth/${filename}`);
          const name = taken ? filename.replace('.ipynb', '-1.ipynb') : filename;
          notebooks.unshift({ path: `growth/${name}`, modified: 1765970000 });
          return name;
        },
        read_artifact: ({ path }: { path: string }) => ({
          encoding: 'utf8',
          data: emptyNotebook(path.includes('-r') ? 'r' : 'python'),
        }),
        write_workspace_file: null,
        jupyter_status: { installed: true },
        start_jupyter: { url: 'http://127.0.0.1:8890', token: 'tok/en+1' },
        open_url: null,
      });
      if (!sessionStorage.getItem('tamsu.test.started')) {
        sessionStorage.setItem('tamsu.test.started', '1');
        localStorage.clear();
        localStorage.setItem('ruvo.theme.v2', 'system');
        localStorage.setItem('ruvo.onboarding.tour.v1', '1');
      }
    },
    [agent.base, agent.password, workspace, join(agent.root, 'base'), SKILL_FILE] as const,
  );
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + path);
  return { page, errors };
}

it('skills: the loaded skills by source, one read, edited and saved, and the environment', async () => {
  const { page, errors } = await openDesktop('/skills');
  const skills = page.getByRole('list', { name: 'Skills' });
  const fit = page.getByRole('button', { name: 'Open curve-fit' });
  await fit.waitFor({ timeout: 90000 });
  await expect.poll(() => fit.textContent()).toContain('project');

  await page.getByRole('radio', { name: 'Tamsu' }).click();
  await expect.poll(() => skills.getByText('curve-fit').count()).toBe(0);
  await page.getByRole('radio', { name: 'Workspace' }).click();
  await page.getByRole('searchbox', { name: 'Search skills' }).fill('  PLATE-READER ');
  await expect.poll(() => page.getByText('1 item', { exact: true }).count()).toBe(1);
  await page.getByRole('searchbox', { name: 'Search skills' }).fill('nothing like it');
  await page.getByText('Nothing matches “nothing like it”.').waitFor();
  await page.getByRole('searchbox', { name: 'Search skills' }).fill('');

  expect(await page.getByText('3.11.4', { exact: true }).count()).toBe(1);
  expect(await page.getByText('app-managed', { exact: true }).count()).toBe(2);
  expect(await page.getByText('not found', { exact: true }).count()).toBe(1);
  await picturesInBothThemes(page, 'skills-screen');

  await fit.click();
  const contents = page.getByRole('textbox', { name: 'Skill contents' });
  await contents.waitFor();
  const save = page.getByRole('button', { name: 'Save changes' });
  expect(await save.isDisabled()).toBe(true);
  expect(await page.getByText('Read only').count()).toBe(0);
  await contents.press('Control+End');
  await contents.pressSequentially('Plot the fits beside the data.');
  await picturesInBothThemes(page, 'skills-dialog');
  await save.click();
  await contents.waitFor({ state: 'detached', timeout: 60000 });
  const saved = (await bridgeCalls(page, 'save_skill_markdown')) as {
    location: string;
    content: string;
  }[];
  expect(saved).toHaveLength(1);
  expect(saved[0]!.location).toMatch(/\.opencode\/skills\/curve-fit\/SKILL\.md$/);
  expect(saved[0]!.content).toContain('Plot the fits beside the data.');

  await page.getByRole('button', { name: 'Install skill' }).click();
  await page.getByRole('textbox', { name: /Paste a SKILL\.md/ }).waitFor();
  await picturesInBothThemes(page, 'skills-install');
  expect(pageErrors(errors)).toEqual([]);
});

it('agents: the runtime\u2019s agents, one agent\u2019s tool permissions, and a conversation with plan', async () => {
  const { page, errors } = await openDesktop('/agents');
  const plan = page.getByRole('button', { name: 'View details for plan' });
  await plan.waitFor({ timeout: 90000 });
  const planRow = page.getByRole('listitem').filter({ has: plan });
  expect(await planRow.textContent()).toContain('tamsu/careful');
  expect(
    await planRow.getByRole('button', { name: 'Start a conversation with plan' }).count(),
  ).toBe(1);
  await page.getByRole('radio', { name: 'Subagents' }).click();
  await expect.poll(() => plan.count()).toBe(0);
  expect(await page.getByText('Used automatically').count()).toBeGreaterThan(0);
  expect(await page.getByRole('button', { name: /^Start a conversation/ }).count()).toBe(0);
  await page.getByRole('radio', { name: 'All' }).click();
  await picturesInBothThemes(page, 'agents-screen');

  await plan.click();
  const details = page.getByRole('dialog', { name: 'plan' });
  await details.waitFor();
  await expect
    .poll(() =>
      details
        .getByRole('button', { name: 'Close' })
        .last()
        .evaluate((button) => button === document.activeElement),
    )
    .toBe(true);
  // The plan agent may not edit: its edit tools read "Denied" or ask, never "Not specified".
  const editCard = details.getByRole('listitem').filter({ hasText: /^edit/ });
  expect(await editCard.count()).toBe(1);
  expect(await editCard.textContent()).not.toContain('Not specified');
  await picturesInBothThemes(page, 'agents-details');
  await page.keyboard.press('Escape');
  await details.waitFor({ state: 'detached' });

  await planRow.getByRole('button', { name: 'Start a conversation with plan' }).click();
  await page.waitForURL(/\/live/);
  expect(pageErrors(errors)).toEqual([]);
});

it('notebooks: the list, a new notebook under the name the back end chose, and JupyterLab', async () => {
  const { page, errors } = await openDesktop('/notebooks');
  const list = page.getByRole('list', { name: 'Notebooks' });
  await list.getByRole('button').first().waitFor({ timeout: 60000 });
  expect(await list.getByRole('button').allTextContents()).toEqual([
    expect.stringContaining('curve.ipynbgrowth/fits'),
    expect.stringContaining('notebook.ipynbgrowth'),
    expect.stringMatching(/^overview\.ipynb(?![\s\S]*growth)/),
  ]);
  await page.getByText('New notebooks are created in').waitFor();
  expect(await page.locator('.notebooks-screen__target code').textContent()).toBe('growth');
  await picturesInBothThemes(page, 'notebooks-screen');

  await page.getByRole('button', { name: 'Open JupyterLab' }).click();
  await expect
    .poll(() => bridgeCalls(page, 'open_url'))
    .toEqual([{ url: 'http://127.0.0.1:8890/lab?token=tok%2Fen%2B1' }]);

  await page.getByRole('button', { name: 'New notebook' }).click();
  await page.getByRole('menuitem', { name: 'Python notebook' }).click();
  const written = (await bridgeCalls(page, 'add_text_to_workspace')) as {
    filename: string;
    content: string;
  }[];
  expect(written.map((call) => call.filename)).toEqual(['notebook.ipynb']);
  expect((JSON.parse(written[0]!.content) as { cells: unknown[] }).cells).toHaveLength(1);
  // The editor opens the file the back end wrote, not the name that was asked for.
  await expect
    .poll(async () => (await bridgeCalls(page, 'read_artifact')).at(-1))
    .toEqual({ path: 'notebook-1.ipynb', root: 'workspace' });
  await picturesInBothThemes(page, 'notebooks-editor');
  expect(pageErrors(errors)).toEqual([]);
});
