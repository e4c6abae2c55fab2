// The built app in a real Chromium: start, routes, language, and the gateway token in browser mode.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';

let harness: Harness;
let base: string;

beforeAll(async () => {
  harness = await startHarness();
  base = harness.base;
});

afterAll(async () => {
  await harness?.close();
});

const openPage = () => harness.openPage();

it('starts on /live and switches language across a reload', async () => {
  const { page, errors } = await openPage();
  await page.goto(base + '/');
  await page.getByRole('heading', { name: 'Workspace' }).waitFor();
  expect(new URL(page.url()).pathname).toBe('/live');
  expect(
    await page.evaluate(() => document.documentElement.hasAttribute('data-tamsu-desktop')),
  ).toBe(false);

  await page.evaluate(() => localStorage.setItem('ruvo.locale', 'de'));
  await page.reload();
  await page.getByRole('heading', { name: 'Arbeitsbereich' }).waitFor();
  expect(
    await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]),
  ).toEqual(['de', 'ltr']);

  await page.goto(base + '/no/such/screen');
  await page.getByRole('heading', { name: '404 — Nicht gefunden' }).waitFor();
  await page.getByRole('link', { name: 'Zurück zum Arbeitsbereich' }).click();
  await page.getByRole('heading', { name: 'Arbeitsbereich' }).waitFor();
  expect(new URL(page.url()).pathname).toBe('/live');
  expect(errors).toEqual([]);
  // The profile's storage is shared by the tests.
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

it('in browser mode takes the token from the address, and a 401 brings back the token screen', async () => {
  const { page } = await openPage();
  await page.addInitScript(() => {
    (window as { __VY_WEB__?: boolean }).__VY_WEB__ = true;
  });
  const stored: (string | null)[] = [];
  page.on('request', (request) => {
    if (new URL(request.url()).pathname.startsWith('/v1/'))
      stored.push(request.headers()['authorization'] ?? null);
  });
  await page.goto(base + '/runs?token=from-query#token=from-fragment');
  // The gateway of this harness refuses every token: the first request drops it.
  await page.getByRole('heading', { name: 'Remote Access' }).waitFor();
  expect(new URL(page.url()).search + new URL(page.url()).hash).toBe('');
  expect(stored[0]).toBe('Bearer from-fragment');
  expect(await page.evaluate(() => localStorage.getItem('vy_gateway_token'))).toBeNull();

  const connect = page.getByRole('button', { name: 'Connect' });
  expect(await connect.isDisabled()).toBe(true);
  await page.getByLabel('Access token').fill('  wrong  ');
  await connect.click();
  await page.getByText('Remote access change failed').waitFor();
  expect(stored).toContain('Bearer wrong');
  expect(await page.evaluate(() => localStorage.getItem('vy_gateway_token'))).toBeNull();
  await page.close();
});
