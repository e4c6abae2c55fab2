// The built app in a real Chromium: start, routes, language, and the gateway token in browser mode.
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';

const dist = resolve(import.meta.dirname, '../dist');
const chromiumPath = process.env.TAMSU_CHROMIUM ?? '/usr/bin/chromium';
const types: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
};

let server: Server;
let base: string;
let profile: string;
let context: BrowserContext;

async function fileFor(urlPath: string): Promise<string> {
  const candidate = join(dist, normalize(decodeURIComponent(urlPath)));
  if (candidate.startsWith(dist)) {
    const found = await stat(candidate).catch(() => null);
    if (found?.isFile()) return candidate;
  }
  // Single-page routing: every other path is the app's.
  return join(dist, 'index.html');
}

beforeAll(async () => {
  server = createServer((request, response) => {
    const path = new URL(request.url ?? '/', 'http://localhost').pathname;
    if (path.startsWith('/v1/')) {
      response.writeHead(401, { 'content-type': 'application/json' }).end('{"error":"no"}');
      return;
    }
    void fileFor(path).then(async (file) => {
      const body = await readFile(file);
      response.writeHead(200, {
        'content-type': types[extname(file)] ?? 'application/octet-stream',
      });
      response.end(body);
    });
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('no server address');
  base = `http://127.0.0.1:${address.port}`;
  profile = await mkdtemp(join(tmpdir(), 'tamsu-chromium-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  context.setDefaultTimeout(10000);
}, 30000);

afterAll(async () => {
  await context?.close();
  await new Promise((done) => server?.close(done));
  if (profile) await rm(profile, { recursive: true, force: true });
});

async function openPage(): Promise<{ page: Page; errors: string[] }> {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  return { page, errors };
}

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
}, 30000);

it('in browser mode keeps the token from the address and drops it on a 401', async () => {
  const { page } = await openPage();
  await page.addInitScript(() => {
    (window as { __VY_WEB__?: boolean }).__VY_WEB__ = true;
  });
  await page.goto(base + '/runs?token=from-query#token=from-fragment');
  await page.getByRole('heading', { name: 'Runs' }).waitFor();
  expect(new URL(page.url()).search + new URL(page.url()).hash).toBe('');
  expect(await page.evaluate(() => localStorage.getItem('vy_gateway_token'))).toBe('from-fragment');

  await page.evaluate(() => fetch('/v1/runs'));
  expect(await page.evaluate(() => localStorage.getItem('vy_gateway_token'))).toBeNull();
  await page.close();
}, 30000);
