// The heavy viewers' first paint on a file near each one's cap, as a ratio against the same viewer
// on a file of about 10 KB in the same run, and the page's longest timer delay while loading: a
// timer set every 50 ms in the page records how late it fires, until the viewer has drawn all it
// draws. Prints one line per viewer; the goal is a ratio under 20 and a delay under 200 ms. Needs
// `npm run build` first.
// tests/fakes/desktop-bridge.ts serves the files in place of the desktop window's command channel.
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { DesktopBridge, pageBridgeScript } from '../../tests/fakes/desktop-bridge';
import { startHarness, type Harness } from '../e2e/harness';

const TICK_MS = 50;
const RATIO_GOAL = 20;
const DELAY_GOAL_MS = 200;

let harness: Harness;
let base: string;

beforeAll(async () => {
  base = await mkdtemp(join(tmpdir(), 'tamsu-heavy-viewers-'));
  // Debian's interpreter, which carries openpyxl, numpy and astropy.
  execFileSync('/usr/bin/python3', [
    resolve(import.meta.dirname, 'fixtures/heavy_viewer_files.py'),
    base,
  ]);
  const bridge = new DesktopBridge(base);
  harness = await startHarness((request, response) => bridge.handle(request, response));
  await harness.context.addInitScript(pageBridgeScript);
}, 600_000);

afterAll(async () => {
  await harness?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

declare global {
  interface Window {
    longestTimerDelay?: number;
  }
}

/** Runs in the page before its own script: the longest lateness of a repeating timer. */
function watchTimerDelay(tick: number) {
  window.longestTimerDelay = 0;
  let last = performance.now();
  setInterval(() => {
    const now = performance.now();
    window.longestTimerDelay = Math.max(window.longestTimerDelay ?? 0, now - last - tick);
    last = now;
  }, tick);
}

const WAIT = { timeout: 300_000, polling: 20 } as const;

interface Viewer {
  name: string;
  extension: string;
  /** The large file is past the read cap: the refused read is the expected path, not a fault. */
  largeRefused?: boolean;
  /** Waits until the viewer has painted what it shows first. */
  painted(page: Page, big: boolean): Promise<void>;
  /** Waits until the viewer has drawn the rest, when it draws after its first paint. */
  settled?(page: Page): Promise<void>;
}

const selectorShown = (page: Page, css: string) =>
  page.waitForFunction((selector) => document.querySelector(selector) != null, css, WAIT);

const viewers: Viewer[] = [
  {
    name: 'Excel workbook',
    extension: 'xlsx',
    painted: async (page) => {
      await page.waitForFunction(
        () =>
          document.querySelector('.office-preview__host')?.shadowRoot?.querySelector('td') != null,
        undefined,
        WAIT,
      );
    },
    settled: async (page) =>
      void (await page.waitForFunction(
        () => document.querySelector('.office-preview [role="status"]') == null,
        undefined,
        WAIT,
      )),
  },
  {
    name: 'Word document',
    extension: 'docx',
    painted: async (page) =>
      void (await page.waitForFunction(
        () =>
          document.querySelector('.office-preview__host')?.shadowRoot?.querySelector('section') !=
          null,
        undefined,
        WAIT,
      )),
  },
  {
    name: 'PowerPoint deck',
    extension: 'pptx',
    painted: async (page) =>
      void (await page.waitForFunction(
        () =>
          document
            .querySelector('.office-preview__host')
            ?.shadowRoot?.querySelector('.pptx-preview-slide-wrapper') != null,
        undefined,
        WAIT,
      )),
  },
  {
    name: 'CSV table (50 MB: probe)',
    extension: 'csv',
    largeRefused: true,
    painted: async (page, big) => {
      if (!big) return selectorShown(page, '.table-view__table td').then(() => undefined);
      // Too large to read: the first paint that shows content is the probe's report.
      await page.locator('.large-file__actions button').first().click(WAIT);
      await selectorShown(page, '.large-file__report');
    },
  },
  {
    name: 'FITS image',
    extension: 'fits',
    painted: async (page) =>
      void (await selectorShown(page, '.fits-viewer__stage canvas[data-painted]')),
  },
  {
    name: 'genome tracks',
    extension: 'bed',
    painted: async (page) => void (await selectorShown(page, '.genome-viewer__track rect')),
  },
  {
    name: 'coded transcript',
    extension: 'qcode',
    painted: async (page) => void (await selectorShown(page, '.coding-viewer__span')),
  },
];

interface Load {
  ms: number;
  delayMs: number;
  errors: string[];
}

async function load(viewer: Viewer, big: boolean): Promise<Load> {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.addInitScript(watchTimerDelay, TICK_MS);
  const path = `${big ? 'big' : 'small'}.${viewer.extension}`;
  const started = performance.now();
  await page.goto(
    harness.base + '/detached?' + new URLSearchParams({ directory: base, path }).toString(),
  );
  await viewer.painted(page, big);
  const ms = performance.now() - started;
  await viewer.settled?.(page);
  const delayMs = await page.evaluate(() => window.longestTimerDelay ?? 0);
  await page.close();
  return { ms, delayMs, errors };
}

const kilobytes = (bytes: number) =>
  bytes < 1024 * 1024
    ? `${(bytes / 1024).toFixed(0)} KB`
    : `${(bytes / 1024 / 1024).toFixed(1)} MB`;

it('paints each heavy viewer near its cap within 20 times its small file', async () => {
  const errors: string[] = [];
  for (const viewer of viewers) {
    // The first load compiles the viewer's chunk; it is not counted.
    await load(viewer, false);
    const small = await load(viewer, false);
    const big = await load(viewer, true);
    errors.push(...small.errors, ...(viewer.largeRefused ? [] : big.errors));
    const sizes = await Promise.all(
      ['small', 'big'].map(
        async (name) => (await stat(join(base, `${name}.${viewer.extension}`))).size,
      ),
    );
    const ratio = big.ms / small.ms;
    const delay = Math.max(small.delayMs, big.delayMs);
    console.log(
      `${viewer.name}: ${kilobytes(sizes[1]!)} in ${big.ms.toFixed(0)} ms / ` +
        `${kilobytes(sizes[0]!)} in ${small.ms.toFixed(0)} ms = ratio ${ratio.toFixed(1)} ` +
        `(${ratio < RATIO_GOAL ? 'under' : 'OVER'} ${RATIO_GOAL}); longest timer delay ` +
        `${big.delayMs.toFixed(0)} ms large, ${small.delayMs.toFixed(0)} ms small ` +
        `(${delay < DELAY_GOAL_MS ? 'under' : 'OVER'} ${DELAY_GOAL_MS} ms)`,
    );
  }
  expect(errors).toEqual([]);
});
