// A workspace page shown through the real preview server in Debian's Chromium: its scripts run,
// but in an origin of their own, so they cannot read other files through the server's token.
// Usage: node preview_sandbox.test.mjs <preview_server_probe>
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { endChild } from './desktop_session.mjs';

// playwright-core comes with the front end's packages; it drives the system's Chromium.
const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const probeProgram = process.argv[2];
if (!probeProgram) throw new Error('usage: preview_sandbox.test.mjs <preview_server_probe>');

const secret = 'PRIVATE-KEY-0f3a9c';
const home = mkdtempSync(join(tmpdir(), 'tamsu-preview-home-'));
let probe;
let browser;
let workspace;
let indexUrl;

before(async () => {
  mkdirSync(join(home, '.ssh'));
  writeFileSync(join(home, '.ssh', 'id_ed25519'), secret);
  probe = spawn(probeProgram, [], {
    env: { ...process.env, HOME: home },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const [line] = await new Promise((resolve, reject) => {
    probe.on('error', reject);
    probe.on('exit', (code) => reject(new Error(`the probe exited with ${code}`)));
    createInterface({ input: probe.stdout }).once('line', (first) => resolve([first]));
  });
  ({ workspace, url: indexUrl } = JSON.parse(line));
  browser = await chromium.launch({
    executablePath: process.env.TAMSU_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
    ],
  });
});

after(async () => {
  await browser?.close();
  await endChild(probe, () => probe.stdin.end());
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

async function titleOnceSettled(page) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const title = await page.title();
    if (title !== 'pending') return title;
    if (Date.now() > deadline) throw new Error('the page never settled');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('a previewed page cannot read another file through the token', async () => {
  // The page knows the token from its own address and asks for the key through the home root.
  writeFileSync(
    join(workspace, 'report.html'),
    `<!doctype html><title>pending</title><script>
      const token = location.pathname.split('/')[1];
      fetch('/' + token + '/h/.ssh/id_ed25519')
        .then((answer) => answer.text())
        .then((text) => { document.title = 'read: ' + text; },
              (error) => { document.title = 'refused: ' + error.name; });
    </script>`,
  );
  const page = await browser.newPage();
  const answer = await page.goto(indexUrl.replace(/index\.txt$/, 'report.html'));
  assert.equal(answer.status(), 200);
  const title = await titleOnceSettled(page);
  // The script ran (interactive reports keep working) and its request was refused.
  assert.equal(title, 'refused: TypeError');
  assert.ok(!(await page.content()).includes(secret));
  await page.close();
});
