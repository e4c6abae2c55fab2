// Screenshots the browser tests save for a person to look at, and the page errors they check.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { LOCALE_STORAGE_KEY, shippedLocales } from '../src/core/locale';
import { STORAGE_KEYS } from '../src/core/storageKeys';

export const picturesFolder =
  process.env.TAMSU_SCREENSHOTS ?? resolve(import.meta.dirname, '../screenshots');

/** Errors the page itself raised; the agent runtime it cannot reach here is not one of them. */
export const pageErrors = (errors: string[]) =>
  errors.filter(
    (text) => !/Failed to load resource|ERR_CONNECTION_REFUSED|127\.0\.0\.1:4096/.test(text),
  );

/**
 * The page in the light and dark themes at 1440×900 and 1000×640, saved as
 * `${name}-${theme}-${width}x${height}.png`; the page is left light at 1440×900.
 */
/** Waits until the page has drawn two frames at its new size, so what follows the resize is drawn. */
async function laidOutAt(page: Page, width: number, height: number) {
  await page.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height], {
    timeout: 60_000,
  });
  await page.evaluate(
    () =>
      new Promise<void>((drawn) =>
        requestAnimationFrame(() => requestAnimationFrame(() => drawn())),
      ),
  );
}

export async function picturesInBothThemes(page: Page, name: string) {
  await mkdir(picturesFolder, { recursive: true });
  for (const theme of ['light', 'dark'] as const) {
    // Where the stored theme is "system" the page follows the emulated preference; a page with a
    // theme of its own keeps it.
    await page.emulateMedia({ colorScheme: theme });
    await page.waitForFunction(
      ([wanted, key]) => {
        let stored: string | null = null;
        try {
          stored = localStorage.getItem(key);
        } catch {
          // A page without storage has a theme of its own.
        }
        return (
          stored !== 'system' || document.documentElement.getAttribute('data-theme') === wanted
        );
      },
      [theme, STORAGE_KEYS.theme] as const,
      { timeout: 60_000 },
    );
    for (const [width, height] of [
      [1440, 900],
      [1000, 640],
    ] as const) {
      await page.setViewportSize({ width, height });
      await laidOutAt(page, width, height);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({
        path: join(picturesFolder, `${name}-${theme}-${width}x${height}.png`),
      });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 1440, height: 900 });
}

/**
 * What sticks out past the window's right edge (the page itself, or a shown element not clipped),
 * and placeholders cut short by their fields without an ellipsis.
 */
export const spillsSideways = (page: Page) =>
  page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const spilled: string[] = [];
    if (document.documentElement.scrollWidth > width) spilled.push('the page scrolls sideways');
    const clipped = (element: Element) => {
      for (let up = element.parentElement; up; up = up.parentElement)
        if (getComputedStyle(up).overflowX !== 'visible') return true;
      return false;
    };
    for (const element of document.body.querySelectorAll('*')) {
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.right <= width + 1 || clipped(element)) continue;
      spilled.push(`${element.tagName.toLowerCase()}.${element.className}`);
    }
    // A placeholder cut short without an ellipsis reads as a broken sentence.
    const measure = document.createElement('canvas').getContext('2d')!;
    for (const input of document.querySelectorAll<HTMLInputElement>('input[placeholder]')) {
      const style = getComputedStyle(input);
      if (!input.placeholder || input.value || input.getClientRects().length === 0) continue;
      if (style.textOverflow === 'ellipsis') continue;
      measure.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const room =
        input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (measure.measureText(input.placeholder).width > room + 1)
        spilled.push(`the placeholder "${input.placeholder}" is cut`);
    }
    return spilled;
  });

/**
 * The page in each shipped language, light at 1000×640, saved as `${name}-${lang}-light-1000x640.png`;
 * `ready` is awaited after the reload in that language. Ends in English.
 */
export async function picturesInLanguages(
  page: Page,
  name: string,
  ready: (page: Page) => Promise<void>,
) {
  await mkdir(picturesFolder, { recursive: true });
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 1000, height: 640 });
  const spilled: Record<string, string[]> = {};
  for (const { code } of shippedLocales) {
    await page.evaluate(([key, lang]) => localStorage.setItem(key, lang), [
      LOCALE_STORAGE_KEY,
      code,
    ] as const);
    await page.reload();
    await page.waitForFunction((lang) => document.documentElement.lang === lang, code);
    await ready(page);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(picturesFolder, `${name}-${code}-light-1000x640.png`) });
    const found = await spillsSideways(page);
    if (found.length) spilled[code] = found;
  }
  await page.evaluate((key) => localStorage.setItem(key, 'en'), LOCALE_STORAGE_KEY);
  await page.reload();
  await page.setViewportSize({ width: 1440, height: 900 });
  return spilled;
}
