// The Files screen over a folder on disk, served through the scripted desktop bridge.
import type { Page } from 'playwright-core';
import { DesktopBridge, pageBridgeScript } from '../../tests/fakes/desktop-bridge';
import { startHarness, type Harness } from './harness';

/** A harness whose pages reach `base` through the scripted desktop bridge. */
export async function startBridgedHarness(base: string): Promise<Harness> {
  const bridge = new DesktopBridge(base);
  const harness = await startHarness((request, response) => bridge.handle(request, response));
  await harness.context.addInitScript(pageBridgeScript);
  return harness;
}

/** The Files screen as on a first start, its theme following the system's. */
export async function openFilesScreen(page: Page, harness: Harness) {
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + '/files');
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('ruvo.theme.v2', 'system');
  });
  await page.reload();
}

/** The entry of the folder listing that shows `name`. */
export const fileEntry = (page: Page, name: string) =>
  page.locator('.files-view__entry', { hasText: name }).first();
