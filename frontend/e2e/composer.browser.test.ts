// The composer in a real Chromium, as the desktop app shows it: the model picker, the agent mode,
// the draft's folder chip, files dropped onto the window with their previews, and the running-turn
// status while the provider retries or refuses. The desktop window's command channel is played by
// tests/fakes/desktop-bridge.ts over a temporary workspace folder.
import { mkdir, mkdtemp, readdir, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { deflateSync } from 'node:zlib';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { DesktopBridge, makeFolder, pageBridgeScript } from '../../tests/fakes/desktop-bridge';
import { startHarness, type Harness } from './harness';

const pictures = process.env.TAMSU_SCREENSHOTS ?? resolve(import.meta.dirname, '../screenshots');
const sizes = [
  [1440, 900],
  [1000, 640],
] as const;
const themes = ['light', 'dark'] as const;

let harness: Harness;
let bridge: DesktopBridge;
let built: string;
let root: string;
let workspace: string;
let elsewhere: string;

/** A small gradient PNG, so that a preview shows a real picture with its size. */
function png(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      rows.set(
        [30 + (180 * x) / width, 120 + (100 * y) / height, 90],
        y * (width * 3 + 1) + 1 + x * 3,
      );
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

beforeAll(async () => {
  root = await mkdtemp(join(tmpdir(), 'tamsu-composer-'));
  workspace = join(root, 'decay');
  elsewhere = join(root, 'Downloads');
  await mkdir(workspace, { recursive: true });
  await makeFolder(elsewhere, {
    'counts.csv':
      'hour,counts\n' +
      Array.from(
        { length: 48 },
        (_, hour) => `${hour},${Math.round(10214 * Math.exp(-0.0866 * hour))}`,
      ).join('\n') +
      '\n',
    'detector.png': png(160, 96),
    'calibration.bin': Buffer.from([0, 1, 2, 3, 255]),
  });
  built = await mkdtemp(join(tmpdir(), 'tamsu-composer-page-'));
  await build({
    configFile: false,
    root: resolve(import.meta.dirname, 'pages/conversation'),
    base: '/',
    logLevel: 'warn',
    plugins: [react()],
    // As the app's own build: workers that load libraries on demand are modules.
    worker: { format: 'es' },
    build: { outDir: built, emptyOutDir: true },
  });
  bridge = new DesktopBridge(workspace);
  harness = await startHarness((request, response) => bridge.handle(request, response), built);
  await harness.context.addInitScript(pageBridgeScript);
  await mkdir(pictures, { recursive: true });
});

afterAll(async () => {
  await harness?.close();
  if (built) await rm(built, { recursive: true, force: true });
  if (root) await rm(root, { recursive: true, force: true });
});

async function open(
  state: string,
  options: { theme?: string; size?: readonly [number, number]; lang?: string } = {},
) {
  const { page, errors } = await harness.openPage();
  const [width, height] = options.size ?? sizes[0];
  await page.setViewportSize({ width, height });
  const query = new URLSearchParams({
    state,
    theme: options.theme ?? 'light',
    lang: options.lang ?? 'en',
  });
  await page.goto(`${harness.base}/?${query}`);
  await page.locator('.composer').waitFor();
  await page.evaluate(() => document.fonts.ready);
  return { page, errors };
}

async function picture(page: Page, name: string) {
  await page.screenshot({ path: join(pictures, `${name}.png`) });
}

const draftKey = (page: Page) =>
  page.evaluate(() => {
    const pageApi = (
      window as unknown as {
        conversationPage: { layoutStore: { getState(): { focusedLeafId: string } } };
      }
    ).conversationPage;
    return `draft:${pageApi.layoutStore.getState().focusedLeafId}`;
  });

const storeState = <T>(page: Page, pick: string) =>
  page.evaluate((field) => {
    const pageApi = (
      window as unknown as {
        conversationPage: { sessionStore: { getState(): Record<string, unknown> } };
      }
    ).conversationPage;
    return pageApi.sessionStore.getState()[field];
  }, pick) as Promise<T>;

const setStore = (page: Page, fields: Record<string, unknown>) =>
  page.evaluate((values) => {
    const pageApi = (
      window as unknown as {
        conversationPage: { sessionStore: { setState(values: object): void } };
      }
    ).conversationPage;
    pageApi.sessionStore.setState(values);
  }, fields);

it('opens an empty draft at its greeting, with the model, mode and folder of its first turn', async () => {
  for (const theme of themes)
    for (const size of sizes) {
      const { page, errors } = await open('draft', { theme, size });
      const scroll = page.locator('.conversation-pane__scroll');
      await page.locator('.conversation-pane__greeting').waitFor();
      // The greeting's top is in view: the draft is not scrolled to its end.
      expect(await scroll.evaluate((element) => element.scrollTop)).toBe(0);
      const greeting = await page.locator('.conversation-pane__greeting').boundingBox();
      const view = await scroll.boundingBox();
      expect(greeting!.y).toBeGreaterThanOrEqual(view!.y);
      expect(await page.getByRole('button', { name: 'Switch model' }).textContent()).toBe('Medium');
      expect(await page.locator('.composer__workspace').textContent()).toBe('Workspace');
      expect(await page.locator('.composer__mode').first().textContent()).toContain(
        size === sizes[0] ? 'Build' : '',
      );
      await picture(page, `composer-draft-${theme}-${size[0]}x${size[1]}`);
      expect(errors).toEqual([]);
    }
});

it('offers the models in the stored order, pins a choice to the draft and takes its colour', async () => {
  const { page, errors } = await open('draft');
  await page.evaluate(() =>
    localStorage.setItem(
      'tamsu.models.appearance.v1',
      JSON.stringify({
        order: ['tamsu/max', 'openrouter/qwen3-coder'],
        colors: { 'tamsu/max': '#167a95' },
      }),
    ),
  );
  await page.evaluate(() => window.dispatchEvent(new Event('tamsu-model-appearance-change')));
  await page.getByRole('button', { name: 'Switch model' }).click();
  const entries = page.locator('.composer__model-entry');
  await entries.first().waitFor();
  expect(await entries.locator('.menu__text').allTextContents()).toEqual([
    'Max',
    'Qwen3 Coder',
    'Flash',
    'Medium',
  ]);
  expect(
    await entries.evaluateAll((items) => items.map((item) => item.getAttribute('data-tier'))),
  ).toEqual(['xlarge', null, 'xsmall', 'medium']);
  // The star of the default model shows always; the others on hover.
  expect(
    await page
      .getByRole('button', { name: 'Set Medium as the default model' })
      .getAttribute('aria-pressed'),
  ).toBe('true');
  await entries.first().hover();
  await picture(page, 'composer-model-picker-light-1440x900');
  await entries.first().click();
  expect(await entries.count()).toBe(0);
  const key = await draftKey(page);
  expect((await storeState<Record<string, string>>(page, 'sessionModels'))[key]).toBe('tamsu/max');
  expect(await page.getByRole('button', { name: 'Switch model' }).textContent()).toBe('Max');
  // A chosen colour becomes the frame's accent, with white text on a dark one.
  expect(await page.locator('.composer').getAttribute('data-model-accent')).toBe('white');
  await page.locator('.composer__input').fill('Plot the residuals');
  await picture(page, 'composer-model-accent-light-1440x900');
  // Escape closes the picker without choosing.
  await page.getByRole('button', { name: 'Switch model' }).click();
  await entries.first().waitFor();
  await page.keyboard.press('Escape');
  expect(await entries.count()).toBe(0);
  expect(errors).toEqual([]);
});

it('switches the agent to planning, which colours the frame and the placeholder', async () => {
  for (const theme of themes) {
    const { page, errors } = await open('draft', { theme, size: sizes[1] });
    await page.locator('.composer__mode').first().click();
    const menu = page.getByRole('menu');
    expect(await menu.textContent()).toContain('How should the agent work?');
    await picture(page, `composer-agent-menu-${theme}-1000x640`);
    await menu.getByRole('menuitem').filter({ hasText: 'Plan' }).click();
    const key = await draftKey(page);
    expect((await storeState<Record<string, string>>(page, 'sessionAgents'))[key]).toBe('plan');
    expect(await page.locator('.composer').getAttribute('data-mode')).toBe('plan');
    expect(await page.locator('.composer__input').getAttribute('placeholder')).toBe(
      'Describe what to plan — no files will be changed',
    );
    await picture(page, `composer-plan-${theme}-1000x640`);
    expect(errors).toEqual([]);
  }
});

it('names the folder a draft starts in, and keeps it when the folder picker is cancelled', async () => {
  const { page, errors } = await open('draft');
  const chip = page.locator('.composer__workspace');
  await chip.hover();
  const tip = page.locator('.tooltip');
  await tip.waitFor();
  expect(await tip.textContent()).toMatch(
    /^Starts in a new dated folder \(\d{4}-\d{2}-\d{2}-\d{4}\) — click to choose a folder instead$/,
  );
  bridge.pickedFolder = null;
  await chip.click();
  expect(await chip.textContent()).toBe('Workspace');
  const key = await draftKey(page);
  await setStore(page, { draftWorkspaces: { [key]: '/home/ada/research/spectra' } });
  expect(await chip.textContent()).toBe('spectra');
  await picture(page, 'composer-workspace-chip-light-1440x900');
  expect(errors).toEqual([]);
});

it('takes files dropped onto the window as copies, previews them, and discards only its copy', async () => {
  const { page, errors } = await open('draft', { size: sizes[1] });
  // The draft already has its folder, so dropping does not move the runtime.
  await setStore(page, { draftWorkspaces: { [await draftKey(page)]: workspace } });
  const frame = page.locator('.composer');
  const box = (await frame.boundingBox())!;
  const position = { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
  const drag = (payload: object) =>
    page.evaluate((sent) => {
      (
        window as unknown as { __tamsuShellEvent(event: string, payload: object): void }
      ).__tamsuShellEvent('window:file-drag', sent);
    }, payload);
  const paths = ['counts.csv', 'detector.png', 'calibration.bin'].map((name) =>
    join(elsewhere, name),
  );
  await drag({ type: 'enter', paths, position });
  await expect.poll(() => frame.getAttribute('data-drag-over')).toBe('true');
  await picture(page, 'composer-drag-over-light-1000x640');
  await drag({ type: 'drop', paths, position });
  const chips = page.locator('.composer__file-chip');
  await expect.poll(() => chips.count()).toBe(3);
  expect(await frame.getAttribute('data-drag-over')).toBeNull();
  expect((await readdir(workspace)).sort()).toEqual([
    'calibration.bin',
    'counts.csv',
    'detector.png',
  ]);

  await chips.filter({ hasText: 'counts.csv' }).hover();
  const preview = page.locator('.composer__file-preview');
  await expect.poll(() => preview.locator('pre').count()).toBe(1);
  expect((await preview.locator('pre').textContent())!.split('\n')).toHaveLength(8);
  expect(await preview.locator('.composer__file-preview-meta').textContent()).toBe(
    '49 lines · 366 B',
  );
  await picture(page, 'composer-file-preview-text-light-1000x640');

  await chips.filter({ hasText: 'detector.png' }).hover();
  await expect
    .poll(() => preview.locator('.composer__file-preview-meta').textContent())
    .toBe('160 × 96');
  await picture(page, 'composer-file-preview-image-light-1000x640');

  await chips.filter({ hasText: 'calibration.bin' }).hover();
  await expect.poll(() => preview.textContent()).toContain('No inline preview');
  expect(await preview.locator('.composer__file-preview-path').textContent()).toBe(
    join(workspace, 'calibration.bin'),
  );

  // Removing a chip deletes the composer's copy, never the file that was dropped.
  await page.getByRole('button', { name: 'Remove counts.csv' }).click();
  await expect.poll(() => bridge.recorded.discarded).toEqual(['counts.csv']);
  expect(await stat(join(elsewhere, 'counts.csv')).then(() => true)).toBe(true);
  expect(await stat(join(workspace, 'counts.csv')).catch(() => null)).toBeNull();
  expect(await chips.count()).toBe(2);
  expect(errors).toEqual([]);
});

it('leaves files dropped outside every conversation to the focused pane and ignores a leave', async () => {
  const { page, errors } = await open('draft');
  await setStore(page, { draftWorkspaces: { [await draftKey(page)]: workspace } });
  const drag = (payload: object) =>
    page.evaluate((sent) => {
      (
        window as unknown as { __tamsuShellEvent(event: string, payload: object): void }
      ).__tamsuShellEvent('window:file-drag', sent);
    }, payload);
  const frame = page.locator('.composer');
  await drag({ type: 'over', position: { x: 2, y: 2 } });
  await expect.poll(() => frame.getAttribute('data-drag-over')).toBe('true');
  await drag({ type: 'leave' });
  await expect.poll(() => frame.getAttribute('data-drag-over')).toBeNull();
  expect(await page.locator('.composer__file-chip').count()).toBe(0);
  expect(errors).toEqual([]);
});

it('lists past conversations after "#", without the one it belongs to', async () => {
  const { page, errors } = await open('answer', { size: sizes[1] });
  const box = page.locator('.composer__input');
  await box.click();
  await box.pressSequentially('Compare with #');
  expect(await page.locator('.composer__option-label').allTextContents()).toEqual([
    'Detector calibration',
  ]);
  await page.locator('.composer__option').first().click();
  expect(await page.locator('.composer__chip--reference').textContent()).toBe(
    '#Detector calibration',
  );
  await picture(page, 'composer-reference-light-1000x640');
  expect(errors).toEqual([]);
});

it('says when the provider retries and when its limit is reached', async () => {
  for (const theme of themes)
    for (const size of sizes) {
      const retry = await open('retry', { theme, size });
      const status = retry.page.locator('.conversation-pane__status');
      await status.waitFor();
      expect(await status.textContent()).toBe(
        'Provider error — retrying (attempt 2)Overloaded: the provider is busy, retrying in 8 s',
      );
      await retry.page
        .locator('.conversation-pane__scroll')
        .evaluate((element) => (element.scrollTop = element.scrollHeight));
      await picture(retry.page, `conversation-retrying-${theme}-${size[0]}x${size[1]}`);
      const limit = await open('limit', { theme, size });
      const limited = limit.page.locator('.conversation-pane__status');
      await limited.waitFor();
      expect(await limited.textContent()).toContain(
        'Provider limit reached — waiting will not help',
      );
      // A pane still settling can move the control from under the pointer, which closes its
      // tooltip: each look points at it again.
      await expect
        .poll(async () => {
          await limit.page.locator('.conversation-pane__status-retry').hover();
          return limit.page
            .locator('.tooltip')
            .textContent({ timeout: 2000 })
            .catch(() => null);
        })
        .toBe(
          'opencode · Free usage exceeded, subscribe to continue · Pick a model from a provider you have your own key for.',
        );
      await picture(limit.page, `conversation-limit-${theme}-${size[0]}x${size[1]}`);
      expect([...retry.errors, ...limit.errors]).toEqual([]);
    }
});
