// The built app served over loopback and a real Chromium with a profile of its own.
import { mkdtemp, readFile, rm, stat } from 'node:fs/promises';
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { desktopPagePolicy } from './pagePolicy';

const dist = resolve(import.meta.dirname, '../dist');
const chromiumPath = process.env.TAMSU_CHROMIUM ?? '/usr/bin/chromium';
const types: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
};

async function fileFor(root: string, urlPath: string): Promise<string> {
  const candidate = join(root, normalize(decodeURIComponent(urlPath)));
  if (candidate.startsWith(root)) {
    const found = await stat(candidate).catch(() => null);
    if (found?.isFile()) return candidate;
  }
  // Single-page routing: every other path is the app's.
  return join(root, 'index.html');
}

export interface Harness {
  base: string;
  context: BrowserContext;
  /** Chromium's profile folder, named on its browser process's command line. */
  profile: string;
  openPage(): Promise<{ page: Page; errors: string[] }>;
  close(): Promise<void>;
}

/** Answers a request the test serves itself, or false to leave it to the app's files. */
export type ExtraRoute = (request: IncomingMessage, response: ServerResponse) => boolean;

/** Serves `root` (the built app, under the desktop page's policy, unless a test built a page of its own). */
export async function startHarness(extraRoute?: ExtraRoute, root = dist): Promise<Harness> {
  // The test's server stands in for the preview server as well; its port is known once it listens.
  let policy: string | null = null;
  const server: Server = createServer((request, response) => {
    if (extraRoute?.(request, response)) return;
    const path = new URL(request.url ?? '/', 'http://localhost').pathname;
    if (path.startsWith('/v1/')) {
      response.writeHead(401, { 'content-type': 'application/json' }).end('{"error":"no"}');
      return;
    }
    void fileFor(root, path).then(async (file) => {
      const body = await readFile(file);
      const type = types[extname(file)] ?? 'application/octet-stream';
      response.writeHead(200, {
        'content-type': type,
        ...(policy && type.startsWith('text/html') ? { 'content-security-policy': policy } : {}),
      });
      response.end(body);
    });
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  if (!address || typeof address === 'string') throw new Error('no server address');
  if (root === dist) policy = await desktopPagePolicy(dist, address.port);
  const profile = await mkdtemp(join(tmpdir(), 'tamsu-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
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
  context.setDefaultTimeout(60_000);

  return {
    base: `http://127.0.0.1:${address.port}`,
    context,
    profile,
    async openPage() {
      const page = await context.newPage();
      const errors: string[] = [];
      page.on('pageerror', (error) => errors.push(error.message));
      page.on('console', (message) => {
        if (message.type() === 'error') errors.push(message.text());
      });
      return { page, errors };
    },
    async close() {
      await context.close();
      await new Promise((done) => server.close(done));
      await rm(profile, { recursive: true, force: true });
    },
  };
}
