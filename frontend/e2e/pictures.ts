// Screenshots the browser tests save for a person to look at, and the page errors they check.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';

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
export async function picturesInBothThemes(page: Page, name: string, settleMs = 250) {
  await mkdir(picturesFolder, { recursive: true });
  for (const theme of ['light', 'dark'] as const) {
    // Where the stored theme is "system" the page follows the emulated preference in a moment;
    // a page with a theme of its own keeps it.
    await page.emulateMedia({ colorScheme: theme });
    await page
      .waitForFunction(
        (wanted) => document.documentElement.getAttribute('data-theme') === wanted,
        theme,
        { timeout: 2000 },
      )
      .catch(() => {});
    for (const [width, height] of [
      [1440, 900],
      [1000, 640],
    ] as const) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(settleMs);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({
        path: join(picturesFolder, `${name}-${theme}-${width}x${height}.png`),
      });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 1440, height: 900 });
}
