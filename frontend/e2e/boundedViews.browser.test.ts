// Files built to take a viewer down, opened in a real Chromium over the scripted desktop bridge:
// Markdown nested 10,000 levels deep, an answer of the same shape, large text files, and hostile
// PDFs (tests/e2e/hostile_files.py writes them all). Each must draw within its bounds while the
// app stays usable; the page's process is measured from the system's own count of its memory.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { makeFolder } from '../../tests/fakes/desktop-bridge';
import { fileEntry, openFilesScreen, startBridgedHarness } from './filesScreen';
import type { Harness } from './harness';
import { pageErrors, picturesFolder, picturesInBothThemes } from './pictures';

const generator = resolve(import.meta.dirname, '../../tests/e2e/hostile_files.py');
// What the page's processes may take above their rest for any of these files, at any zoom: the
// pages drawn near the view, and garbage the engine has not yet collected (a page of two million
// operators peaks near 350 MB; unbounded, one image took 1.5 GB and 300 % took 1.2 GB).
const MEMORY_BOUND = 400 * 1024 * 1024;
// A generous ceiling for "at once": the unbounded views took tens of seconds or never ended.
const DRAWN_WITHIN_MS = 10_000;

let harness: Harness;
let base: string;

beforeAll(async () => {
  base = await mkdtemp(join(tmpdir(), 'tamsu-bounded-'));
  await makeFolder(base, { 'notes.txt': 'plain notes after the deep ones\n' });
  await mkdir(join(base, 'sessions'));
  execFileSync('/usr/bin/python3', [generator, join(base, 'hostile')], { timeout: 300_000 });
  harness = await startBridgedHarness(base);
});

afterAll(async () => {
  await harness?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

/** Resident memory of every page process of this test's Chromium, in bytes. */
function pageProcessesMemory(): number {
  const processes = readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const read = (pid: string, file: string) => {
    try {
      return readFileSync(`/proc/${pid}/${file}`, 'utf8');
    } catch {
      return '';
    }
  };
  const parent = new Map<string, string>();
  const commandLine = new Map<string, string>();
  for (const pid of processes) {
    parent.set(pid, /^PPid:\s+(\d+)/m.exec(read(pid, 'status'))?.[1] ?? '');
    commandLine.set(pid, read(pid, 'cmdline').replace(/\0/g, ' '));
  }
  const browsers = new Set(
    processes.filter((pid) => commandLine.get(pid)!.includes(`--user-data-dir=${harness.profile}`)),
  );
  const ours = (pid: string) => {
    for (let at = parent.get(pid); at && at !== '1' && at !== '0'; at = parent.get(at))
      if (browsers.has(at)) return true;
    return false;
  };
  let total = 0;
  for (const pid of processes) {
    if (!commandLine.get(pid)!.includes('--type=renderer') || !ours(pid)) continue;
    total += Number(/^VmRSS:\s+(\d+) kB/m.exec(read(pid, 'status'))?.[1] ?? 0) * 1024;
  }
  return total;
}

/** The highest memory seen while `work` runs, sampled often enough to catch a passing peak. */
async function peakMemoryDuring(work: () => Promise<void>): Promise<number> {
  let peak = pageProcessesMemory();
  const sampler = setInterval(() => (peak = Math.max(peak, pageProcessesMemory())), 100);
  try {
    await work();
  } finally {
    clearInterval(sampler);
  }
  return Math.max(peak, pageProcessesMemory());
}

async function openFiles(page: Page) {
  await openFilesScreen(page, harness);
  await page.locator('.files-view__entry', { hasText: 'hostile' }).first().click();
  await page.locator('.files-view__entry', { hasText: 'deep-list.md' }).first().waitFor();
}

const entry = fileEntry;

/** Milliseconds from `start` until `ready` holds, waited for as a state. */
async function timeUntil(start: () => Promise<void>, ready: () => Promise<void>): Promise<number> {
  const started = Date.now();
  await start();
  await ready();
  return Date.now() - started;
}

it('draws Markdown files nested 10,000 levels deep as written, and the app goes on', async () => {
  const { page, errors } = await harness.openPage();
  await openFiles(page);
  for (const [file, bottom] of [
    ['deep-list.md', 'bottom of the list'],
    ['deep-quote.md', 'bottom of the quote'],
    ['nested-quote.md', '> level 199'],
  ] as const) {
    const shown = page.locator('.markdown-document [data-as-written] pre', { hasText: bottom });
    const took = await timeUntil(
      () => entry(page, file).click(),
      () => shown.waitFor({ timeout: 60_000 }),
    );
    expect(took, file).toBeLessThan(DRAWN_WITHIN_MS);
    expect(await page.getByRole('note').first().textContent()).toContain(
      'nests more than 64 levels deep',
    );
  }
  await picturesInBothThemes(page, 'bounded-markdown-as-written');
  // Still usable: the next file opens, and the source tab of a deep one shows its text.
  await page.locator('.files-view__crumb').first().click();
  await entry(page, 'notes.txt').click();
  await page.locator('.code-view').getByText('plain notes after the deep ones').waitFor();
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('opens a 300 KB log and a 300 KB JSON file at once', async () => {
  const { page, errors } = await harness.openPage();
  await openFiles(page);
  // The log is long enough for the text view to hold only the lines near the view: its top is
  // what shows first, and its last line comes once scrolled to.
  for (const [file, shown, last] of [
    ['large.log', 'processed batch 0 in', 'last line of the log'],
    ['large.json', 'end of the records', 'end of the records'],
  ] as const) {
    // The main thread's longest task while the file opens: the stall a person would feel.
    await page.evaluate(() => {
      const view = window as unknown as { longestTask: number };
      view.longestTask = 0;
      new PerformanceObserver((list) => {
        for (const task of list.getEntries())
          view.longestTask = Math.max(view.longestTask, task.duration);
      }).observe({ type: 'longtask' });
    });
    const took = await timeUntil(
      () => entry(page, file).click(),
      () => page.locator('.code-view__code').getByText(shown).first().waitFor({ timeout: 60_000 }),
    );
    const longest = await page.evaluate(
      () => (window as unknown as { longestTask: number }).longestTask,
    );
    console.log(`${file}: shown in ${took} ms, longest task ${Math.round(longest)} ms`);
    expect(took, file).toBeLessThan(DRAWN_WITHIN_MS);
    // Colouring ran over the head of the JSON only; the log guessed no language at all.
    const coloured = await page.locator('.code-view__code [class^="hljs-"]').count();
    if (file === 'large.json') expect(coloured).toBeGreaterThan(0);
    else expect(coloured).toBe(0);
    await page.locator('.code-view__code').evaluate((code) => {
      for (let at = code.parentElement; at; at = at.parentElement)
        if (at.scrollHeight > at.clientHeight) at.scrollTop = at.scrollHeight;
    });
    await page.locator('.code-view__code').getByText(last).waitFor({ timeout: 60_000 });
  }
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

/** Opens a PDF in a viewer page of its own, as the desktop's viewer window does. */
async function openPdf(page: Page, file: string) {
  await page.goto(
    harness.base +
      '/detached?' +
      new URLSearchParams({ directory: base, path: `hostile/${file}` }).toString(),
  );
}

/** Whether every page sheet in view is drawn, whole or cut short; how many canvases hold pixels. */
const pdfState = (page: Page) =>
  page.evaluate(() => {
    const sheets = [...document.querySelectorAll<HTMLElement>('.pdf-pages__page')];
    const inView = sheets.filter((sheet) => {
      const box = sheet.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight;
    });
    return {
      sheets: sheets.length,
      inViewDrawn: inView.length > 0 && inView.every((sheet) => sheet.dataset.drawn),
      cut: sheets.filter((sheet) => sheet.dataset.drawn === 'cut').length,
      canvases: [...document.querySelectorAll('canvas')].filter((canvas) => canvas.width > 0)
        .length,
    };
  });

async function drawnInView(page: Page) {
  await expect
    .poll(async () => (await pdfState(page)).inViewDrawn, { timeout: 120_000 })
    .toBe(true);
}

/** Scrolls the pages' scroller to `share` of its height. */
const scrollTo = (page: Page, share: number) =>
  page.evaluate((to) => {
    const pages = document.querySelector('.pdf-pages')!;
    let scroller: HTMLElement | null = pages.parentElement;
    while (scroller && !/auto|scroll/.test(getComputedStyle(scroller).overflowY))
      scroller = scroller.parentElement;
    scroller!.scrollTop = (scroller!.scrollHeight - scroller!.clientHeight) * to;
  }, share);

async function zoomTo300(page: Page) {
  for (let step = 0; step < 4; step += 1)
    await page.getByRole('button', { name: 'Zoom in' }).click();
  await page.locator('.pdf-zoom__level', { hasText: '300 %' }).waitFor();
}

it.each([
  ['huge-image.pdf', 1],
  ['shared-stream.pdf', 50],
  ['sixty-pages.pdf', 50],
])('keeps %s within its memory bound at fit and at 300 %%', async (file, sheets) => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1000, height: 800 });
  // At rest: the viewer with a small document drawn.
  await openPdf(page, 'sixty-pages.pdf');
  await drawnInView(page);
  const rest = pageProcessesMemory();
  const peak = await peakMemoryDuring(async () => {
    await openPdf(page, file);
    await drawnInView(page);
    if (file === 'shared-stream.pdf')
      await page.screenshot({ path: join(picturesFolder, 'bounded-pdf-cut-page.png') });
    for (const share of [0.5, 1]) {
      await scrollTo(page, share);
      await drawnInView(page);
    }
    await scrollTo(page, 0);
    await zoomTo300(page);
    await drawnInView(page);
    await scrollTo(page, 1);
    await drawnInView(page);
  });
  const state = await pdfState(page);
  console.log(`${file}: ${Math.round((peak - rest) / 2 ** 20)} MB above rest`, state);
  expect(state.sheets).toBe(sheets);
  // Pages away from the view have given their canvases back.
  expect(state.canvases).toBeLessThanOrEqual(6);
  expect(peak - rest).toBeLessThan(MEMORY_BOUND);
  if (file === 'huge-image.pdf')
    await page
      .getByRole('note')
      .getByText('1 image larger than 16.8 megapixels is left out of these pages')
      .waitFor();
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('says which pages of a 60-page PDF it left out, and shows them on asking', async () => {
  const { page } = await harness.openPage();
  await page.setViewportSize({ width: 1000, height: 800 });
  await openPdf(page, 'sixty-pages.pdf');
  const status = page.getByRole('status').filter({ hasText: 'Showing 50 of 60 pages.' });
  await status.waitFor();
  await picturesInBothThemes(page, 'bounded-pdf-left-out');
  await page.getByRole('button', { name: 'Show 10 more pages' }).click();
  await expect.poll(async () => (await pdfState(page)).sheets).toBe(60);
  await status.waitFor({ state: 'detached' });
  await scrollTo(page, 1);
  await drawnInView(page);
  expect(await page.locator('.pdf-pages__page').last().locator('.textLayer').textContent()).toBe(
    'Page 60 of sixty',
  );
  await openPdf(page, 'huge-image.pdf');
  await page
    .getByRole('note')
    .getByText(/left out of these pages/)
    .waitFor();
  await picturesInBothThemes(page, 'bounded-pdf-oversize-image');
  await page.close();
});
