// Screens of split panes in a real Chromium: split, dock a pane at another edge by dragging its
// title bar, and find the same layout after a reload; pictures of both themes for looking at.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';

const pictures = process.env.TAMSU_SCREENSHOTS ?? resolve(import.meta.dirname, '../screenshots');

let harness: Harness;

beforeAll(async () => {
  harness = await startHarness();
});

afterAll(async () => {
  await harness?.close();
});

/** The drawn tree: pane ids, and splits as {row|col: children}. */
function drawnLayout(page: Page) {
  return page.evaluate(() => {
    const describe = (element: Element): unknown => {
      const leaf = element.getAttribute('data-leaf-id');
      if (leaf) return leaf;
      const dir = element.classList.contains('split--row') ? 'row' : 'col';
      const cells = [...element.children].filter((child) =>
        child.classList.contains('split__cell'),
      );
      return { [dir]: cells.map((cell) => describe(cell.firstElementChild!)) };
    };
    const screen = document.querySelector('.screen-view__screen[data-presence="visible"]');
    return screen?.firstElementChild ? describe(screen.firstElementChild) : null;
  });
}

async function dragTitleBar(page: Page, fromLeaf: string, toLeaf: string, at: 'top' | 'left') {
  const header = page.locator(`[data-leaf-id="${fromLeaf}"] .pane__title`);
  const target = await page.locator(`[data-leaf-id="${toLeaf}"]`).boundingBox();
  const start = await header.boundingBox();
  if (!target || !start) throw new Error('panes not drawn');
  await page.mouse.move(start.x + 10, start.y + start.height / 2);
  await page.mouse.down();
  const x = at === 'left' ? target.x + 20 : target.x + target.width / 2;
  const y = at === 'top' ? target.y + 20 : target.y + target.height / 2;
  await page.mouse.move(x, y, { steps: 12 });
  await page.locator(`[data-leaf-id="${toLeaf}"] .layout-pane__drop--${at}`).waitFor();
  await page.mouse.up();
}

it('a pane dragged to another edge stays there after a reload', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + '/live');
  // A first start: nothing stored but the tour, taken already.
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ruvo.onboarding.tour.v1', '1');
  });
  await page.reload();
  await page.locator('[data-leaf-id="p1"]').waitFor();

  // The tab bar's split; each pane's header has one of its own.
  const split = (name: string) =>
    page.locator('header', { has: page.getByRole('tablist') }).getByRole('button', { name });
  await split('Split right').click();
  await split('Split right').click();
  // Splits and panes count from one series: the first split took p3.
  expect(await drawnLayout(page)).toEqual({ row: ['p1', 'p2', 'p4'] });

  await dragTitleBar(page, 'p4', 'p1', 'top');
  const docked = { row: [{ col: ['p4', 'p1'] }, 'p2'] };
  expect(await drawnLayout(page)).toEqual(docked);
  const stored = await page.evaluate(() => localStorage.getItem('ruvo.layout.v2'));
  expect(stored).toContain('"dir":"col"');

  await page.reload();
  await page.locator('[data-leaf-id="p4"]').waitFor();
  expect(await drawnLayout(page)).toEqual(docked);
  // New panes continue past the stored ids.
  const storedIds = (stored?.match(/"id":"p\d+"/g) ?? []).map((id) => Number(id.slice(7, -1)));
  await split('Split down').click();
  await page.locator(`[data-leaf-id="p${Math.max(...storedIds) + 1}"]`).waitFor();
  expect(errors).toEqual([]);
  await page.close();
});

it('draws both themes from the stored preference and saves pictures of them', async () => {
  await mkdir(pictures, { recursive: true });
  const { page, errors } = await harness.openPage();
  await page.goto(harness.base + '/live');
  for (const theme of ['light', 'dark'] as const) {
    await page.evaluate((value) => localStorage.setItem('ruvo.theme.v2', value), theme);
    for (const [width, height] of [
      [1440, 900],
      [1000, 640],
    ] as const) {
      await page.setViewportSize({ width, height });
      await page.reload();
      await page.locator('[data-leaf-id="p1"]').waitFor();
      expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe(theme);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: join(pictures, `screen-${theme}-${width}x${height}.png`) });
    }
    await page.getByRole('button', { name: 'Theme' }).click();
    await page.getByRole('menuitemradio', { name: 'System' }).waitFor();
    await page.screenshot({ path: join(pictures, `menu-${theme}.png`) });
    await page.keyboard.press('Escape');
  }
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  expect(background).toBe('rgb(20, 17, 16)');
  expect(errors).toEqual([]);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});
