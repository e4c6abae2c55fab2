// A file's recorded versions, the runs view and the settings page in a real Chromium. The runs
// index and the provenance log of the back end cannot exist here: the desktop bridge stand-in of
// tests/fakes/desktop-bridge.ts answers their commands with rows of the back end's shapes.
// Pictures of both themes at two sizes are saved for looking at.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { DesktopBridge, makeFolder, pageBridgeScript } from '../../tests/fakes/desktop-bridge';
import { startHarness, type Harness } from './harness';
import { picturesInBothThemes, picturesInLanguages, pageErrors } from './pictures';

const NOW = Math.floor(Date.now() / 1000);

let harness: Harness;
let bridge: DesktopBridge;
let base: string;
const runQueries: Record<string, unknown>[] = [];

const env = {
  python: '3.11.4',
  platform: 'Linux-6.1-x86_64',
  app: '0.4.0',
  packages: { count: 3, hash: 'a1b2c3' },
  hardware: { cpu: 'AMD EPYC 7763', cores: 16, memGb: 64, gpu: [] },
};
const versions = [
  {
    version: 1,
    ts: NOW - 7200,
    tool: 'write',
    model: 'tamsu/tamsu-medium',
    sessionId: 'ses_fit',
    content: 'import numpy as np\n\nprint("fit v1")\n',
    env,
  },
  {
    version: 2,
    ts: NOW - 600,
    tool: 'edit',
    model: 'tamsu/tamsu-large',
    sessionId: 'ses_fit',
    diff: '--- a/fit.py\n+++ b/fit.py\n@@ -3 +3 @@\n-print("fit v1")\n+print("fit v2")',
    env,
  },
];
const runs = [
  {
    runId: 'run-fit-2',
    ts: NOW - 300,
    sessionId: 'ses_fit',
    command: 'python fit.py --epochs 40',
    status: 'ok',
    wallMs: 61_500,
    code: [{ path: 'fit.py', hash: 'c0de', size: 1536 }],
    inputs: [{ path: 'data/train.csv', hash: 'da7a', size: 48_213 }],
    outputs: [{ path: 'results/fit.csv', hash: '0u7', size: 912 }],
    logHash: 'log-1',
    env,
  },
  {
    runId: 'run-fit-1',
    ts: NOW - 3 * 86_400,
    command: 'python fit.py --epochs 400',
    status: 'failed',
    wallMs: 999,
    code: [],
    inputs: [],
    outputs: [],
    surface: 'hpc',
    host: 'login.cluster',
    jobId: '8812',
  },
];

beforeAll(async () => {
  base = await mkdtemp(join(tmpdir(), 'tamsu-history-'));
  await makeFolder(base, { 'projects/alpha/fit.py': 'import numpy as np\n\nprint("fit v2")\n' });
  bridge = new DesktopBridge(base);
  bridge.answers.set('artifact_history_cmd', (args) => (args.path === 'fit.py' ? versions : []));
  bridge.answers.set('artifact_env_lockfile_cmd', (args) =>
    args.hash === 'a1b2c3' ? 'numpy==2.1.0\npandas==2.2.3\nscipy==1.14.1\n' : '',
  );
  bridge.answers.set('query_runs_cmd', (args) => {
    const query = args.query as Record<string, unknown>;
    runQueries.push(query);
    const rows = runs.filter(
      (run) =>
        (!query.status || run.status === query.status) &&
        (!query.runId || run.runId === query.runId) &&
        (!query.sinceTs || run.ts >= (query.sinceTs as number)),
    );
    return {
      rows,
      total: rows.length,
      facets: {
        status: [
          { value: 'ok', count: 1 },
          { value: 'failed', count: 1 },
        ],
        surface: [
          { value: 'local', count: 1 },
          { value: 'hpc', count: 1 },
        ],
      },
      next: null,
    };
  });
  bridge.answers.set('read_run_log', (args) =>
    args.hash === 'log-1' ? 'epoch 40/40  loss=0.0123\nwrote results/fit.csv\n' : null,
  );
  harness = await startHarness((request, response) => bridge.handle(request, response));
  await harness.context.addInitScript(pageBridgeScript);
});

afterAll(async () => {
  await harness?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

async function open(page: Page, path: string) {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + path);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ruvo.theme.v2', 'system');
  });
  await page.reload();
}

const entry = (page: Page, name: string) =>
  page.locator('.files-view__entry', { hasText: name }).first();

it("lists a file's versions, opens the lockfile and drafts a reproduce prompt", async () => {
  const { page, errors } = await harness.openPage();
  await open(page, '/files');
  await entry(page, 'projects').click();
  await entry(page, 'alpha').click();
  await entry(page, 'fit.py').click();
  await page.getByRole('button', { name: 'History', exact: true }).click();
  const rows = page.locator('.history-panel__row');
  await expect.poll(() => rows.count()).toBe(2);
  expect(await page.locator('.history-panel__chip--version').allTextContents()).toEqual([
    'v2',
    'v1',
  ]);
  expect(await page.locator('.history-panel__tool').allTextContents()).toEqual(['edit', 'write']);
  expect(await rows.first().getAttribute('aria-expanded')).toBe('true');
  const expanded = page.locator('.history-panel__version[data-open]');
  expect(await expanded.locator('.history-panel__chip').allTextContents()).toEqual(
    expect.arrayContaining([
      'tamsu/tamsu-large',
      'py 3.11.4 · Linux-6.1-x86_64 · app 0.4.0',
      '3 packages',
    ]),
  );
  expect(await expanded.locator('[data-tone="added"]').textContent()).toContain('+print("fit v2")');
  // A diff without a known run offers nothing to reproduce.
  expect(await expanded.getByRole('button', { name: 'Reproduce' }).count()).toBe(0);

  await expanded.getByRole('button', { name: '3 packages' }).click();
  await page.getByText('pandas==2.2.3').waitFor();
  await picturesInBothThemes(page, 'history-panel');

  await rows.nth(1).click();
  expect(await rows.first().getAttribute('aria-expanded')).toBe('false');
  await page.locator('.history-panel__code').getByText('fit v1').waitFor();
  await page.getByRole('button', { name: 'Reproduce' }).click();
  await page.waitForURL('**/live/ses_fit');
  await expect
    .poll(() => page.locator('.composer__input').first().inputValue())
    .toContain('Reproduce `fit.py` (provenance v1). It was produced with Python 3.11.4 on');
  expect(pageErrors(errors)).toEqual([]);
});

it('lists runs by day, filters them and opens a log', async () => {
  const { page, errors } = await harness.openPage();
  await open(page, '/runs?run=run-fit-2');
  await page.getByRole('heading', { name: 'Runs', level: 1 }).waitFor();
  const row = page.locator('.runs-list__run', { hasText: 'python fit.py --epochs 40' });
  await row.waitFor();
  expect(runQueries.at(-1)).toEqual({ limit: 50, runId: 'run-fit-2' });
  expect(await row.getAttribute('data-open')).toBe('true');
  expect(await row.locator('.runs-list__meta').first().textContent()).toBe('1m 2s');
  expect(await row.locator('.runs-list__size').allTextContents()).toEqual([
    '2 KB',
    '47 KB',
    '912 B',
  ]);
  await row.getByRole('button', { name: 'Log' }).click();
  await page.getByText('epoch 40/40').waitFor();
  expect(await page.locator('.runs-list__log-head').textContent()).toBe('stdout / stderr');

  // Clear drops the route's run: both runs, grouped by day.
  await page.getByRole('button', { name: 'Clear' }).click();
  await page.waitForURL((url) => url.search === '');
  await expect.poll(() => page.locator('.runs-list__run').count()).toBe(2);
  expect(await page.locator('.runs-list__day').first().textContent()).toBe('Today');
  // The newest run opens with the list; a click on a command opens that run and keeps it open.
  const runs = page.locator('.runs-list__run');
  await expect.poll(() => runs.first().getAttribute('data-open')).toBe('true');
  await runs.first().locator('.runs-list__command').click();
  expect(await runs.first().getAttribute('data-open')).toBe('true');
  await runs.nth(1).locator('.runs-list__command').click();
  await expect.poll(() => runs.nth(1).getAttribute('data-open')).toBe('true');
  expect(await runs.first().getAttribute('data-open')).toBeNull();
  await runs.nth(1).locator('.runs-list__command').click();
  await runs.nth(1).getByRole('button', { name: 'Copy command' }).waitFor();
  await runs.nth(1).locator('.runs-list__chevron').click();
  await expect.poll(() => runs.nth(1).getAttribute('data-open')).toBeNull();
  expect(await page.locator('.runs-list__chip').allTextContents()).toEqual([
    'OK1',
    'Failed1',
    'HPC1',
  ]);
  await picturesInBothThemes(page, 'runs-view');

  await page.getByRole('button', { name: /^Failed/ }).click();
  await expect.poll(() => page.locator('.runs-list__run').count()).toBe(1);
  expect(runQueries.at(-1)).toEqual({ limit: 50, status: 'failed' });
  await page.getByRole('button', { name: '24h' }).click();
  await page.getByText('No runs match your filters.').waitFor();
  expect(runQueries.at(-1)?.sinceTs).toBeGreaterThanOrEqual(NOW - 86_400);
  await page.getByRole('button', { name: '24h' }).click();
  const failed = page.locator('.runs-list__run', { hasText: '--epochs 400' });
  // The only row left is opened by the reload.
  await failed
    .getByText(
      "Ran on an HPC cluster — outputs live off this machine and weren't captured locally.",
    )
    .waitFor();
  expect(pageErrors(errors)).toEqual([]);
});

it('changes the theme and the zoom, and shows each section', async () => {
  const { page, errors } = await harness.openPage();
  await open(page, '/settings/appearance');
  await page.getByRole('heading', { name: 'Appearance', level: 1 }).waitFor();
  await page.getByRole('button', { name: 'Dark' }).click();
  await expect
    .poll(() => page.evaluate(() => document.documentElement.getAttribute('data-theme')))
    .toBe('dark');
  await page.getByRole('button', { name: 'Zoom in' }).click();
  await page.getByText('110%').waitFor();
  await page.getByRole('button', { name: 'Reset' }).click();
  await page.getByText('100%').waitFor();
  await page.getByRole('button', { name: 'Increase font size' }).click();
  await page.getByText('16 px').waitFor();
  await page.getByRole('button', { name: 'System' }).click();

  for (const section of ['appearance', 'general', 'models', 'privacy']) {
    await page.goto(`${harness.base}/settings/${section}`);
    await page.locator('.settings-block').first().waitFor();
    await picturesInBothThemes(page, `settings-${section}`);
  }
  await page.goto(`${harness.base}/settings/no-such-section`);
  await page.getByRole('heading', { name: 'General', level: 1 }).waitFor();
  expect(await page.locator('.settings-path').textContent()).toBe(base);
  expect(pageErrors(errors)).toEqual([]);
});

it('switches the turn watchers and sets a sync folder in General', async () => {
  const { page, errors } = await harness.openPage();
  await open(page, '/settings/general');
  await page.getByRole('heading', { name: 'Stall guard', level: 2 }).waitFor();
  await page.getByRole('switch', { name: 'Review after every turn that changes files' }).click();
  await page.getByRole('switch', { name: 'Notify when a turn finishes' }).click();
  await page.getByRole('switch', { name: 'Watch for stuck turns' }).click();
  await page.getByRole('switch', { name: 'Silence check' }).click();
  await page.getByRole('combobox', { name: 'Warn after silence of' }).selectOption('custom');
  await page.getByRole('spinbutton', { name: 'Minutes (1–1440)' }).fill('5000');
  const stored = () =>
    page.evaluate(() => ({
      stall: JSON.parse(localStorage.getItem('ruvo.stallGuard.v1') ?? 'null') as {
        silenceMinutes: number;
      } | null,
      review: localStorage.getItem('ruvo.autoReview.v1'),
      notify: localStorage.getItem('ruvo.turnNotify.v1'),
    }));
  await expect.poll(async () => (await stored()).stall?.silenceMinutes).toBe(1440);
  expect(await stored()).toMatchObject({ review: '1', notify: '1' });

  // A folder the back end accepts becomes the sync folder; a sync runs at once on request.
  const syncFolder = join(base, 'cloud');
  bridge.pickedFolder = syncFolder;
  bridge.answers.set('sync_check_dir', () => null);
  bridge.answers.set('sync_list_mirror', () => []);
  await page.getByRole('button', { name: 'Choose folder' }).click();
  await page.getByText('Sync folder set.').waitFor();
  expect(
    await page
      .locator('.settings-block', { hasText: 'Sync folder' })
      .locator('.settings-path')
      .textContent(),
  ).toBe(syncFolder);
  await page.getByRole('button', { name: 'Sync now', exact: true }).click();
  await page.getByText('Synced. 0 in, 0 out.').waitFor();
  await page.getByText(/^Last sync .* — 0 in, 0 out\.$/).waitFor();
  await page.getByRole('button', { name: 'Turn off' }).scrollIntoViewIfNeeded();
  await picturesInBothThemes(page, 'settings-general-watchers');

  await page.getByRole('button', { name: 'Turn off' }).click();
  await page.getByText('Conversation sync turned off.').waitFor();
  await page.getByText('Not set — conversations stay on this machine.').waitFor();
  expect(pageErrors(errors)).toEqual([]);
});

it('files with a preview, runs and settings hold in every language at 1000×640', async () => {
  const { page, errors } = await harness.openPage();
  // The open folder is kept across the reloads into each language; the preview is opened again.
  await open(page, '/files');
  await entry(page, 'projects').click();
  await entry(page, 'alpha').click();
  expect(
    await picturesInLanguages(page, 'files-preview', async (shown) => {
      await entry(shown, 'fit.py').click();
      await shown.getByText('fit v2').first().waitFor();
    }),
  ).toEqual({});
  const screens: [string, string, (shown: Page) => Promise<void>][] = [
    [
      'runs-view',
      '/runs?run=run-fit-2',
      (shown) => shown.locator('.runs-list__run[data-open="true"]').waitFor(),
    ],
    [
      'settings-general',
      '/settings/general',
      (shown) => shown.locator('.settings-block').first().waitFor(),
    ],
  ];
  for (const [name, path, ready] of screens) {
    await open(page, path);
    expect(await picturesInLanguages(page, name, ready), name).toEqual({});
  }
  expect(pageErrors(errors)).toEqual([]);
});
