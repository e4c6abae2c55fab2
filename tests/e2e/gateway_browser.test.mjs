// The web client in Debian's Chromium, served by the real gateway in front of the real agent
// server: it loads with the token and reaches /v1, and a workspace file it opens runs sandboxed,
// away from the token it keeps.
// Usage: node gateway_browser.test.mjs <gateway_probe>
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';

const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const probeProgram = process.argv[2];
if (!probeProgram) throw new Error('usage: gateway_browser.test.mjs <gateway_probe>');

let probe;
let browser;
let gateway;

before(async () => {
  probe = spawn(probeProgram, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const [line] = await new Promise((resolve, reject) => {
    probe.on('error', reject);
    probe.on('exit', (code) => reject(new Error(`the probe exited with ${code}`)));
    createInterface({ input: probe.stdout }).once('line', (first) => resolve([first]));
  });
  gateway = JSON.parse(line);
  browser = await chromium.launch({
    executablePath: process.env.TAMSU_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  probe?.stdin.end();
});

// The agent server takes a while to answer after its start, as the front end knows.
async function untilOk(page, path, init) {
  const deadline = Date.now() + 60000;
  for (;;) {
    const answer = await page.evaluate(
      async ([target, options]) => {
        const token = localStorage.getItem('vy_gateway_token');
        const reply = await fetch(target, {
          ...options,
          headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        });
        return { status: reply.status, body: await reply.text() };
      },
      [path, init ?? {}],
    );
    if ((answer.status !== 502 && answer.status !== 503) || Date.now() > deadline) return answer;
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
}

test('the web client loads through the gateway with its token and reaches /v1', async () => {
  const page = await browser.newPage();
  await page.goto(`${gateway.url}/?token=${gateway.token}`);
  assert.equal(await page.evaluate(() => window.__VY_WEB__), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('vy_gateway_token')), gateway.token);

  const projects = await untilOk(page, '/v1/projects');
  assert.equal(projects.status, 200, projects.body);
  assert.ok(Array.isArray(JSON.parse(projects.body)));

  const whoami = await untilOk(page, '/v1/whoami');
  assert.equal(whoami.status, 200, whoami.body);
  assert.equal(JSON.parse(whoami.body).directory, gateway.workspace);
  await page.close();
});

test('a workspace file opened through a ticket cannot read the token', async () => {
  writeFileSync(
    join(gateway.workspace, 'probe.svg'),
    `<svg xmlns="http://www.w3.org/2000/svg"><script>
      let seen;
      try { seen = 'read: ' + localStorage.getItem('vy_gateway_token'); } catch (error) { seen = 'refused: ' + error.name; }
      document.documentElement.setAttribute('data-seen', seen);
    </script></svg>`,
  );
  const page = await browser.newPage();
  await page.goto(`${gateway.url}/?token=${gateway.token}`);
  const ticket = await untilOk(page, '/v1/fs/ticket?path=probe.svg');
  assert.equal(ticket.status, 200, ticket.body);
  await page.goto(`${gateway.url}/v1/fs/read?ticket=${JSON.parse(ticket.body).ticket}`);
  const seen = await page.evaluate(() => document.documentElement.getAttribute('data-seen'));
  // Scripts of the file either do not run at all or run in an origin without the web client's storage.
  assert.ok(seen === null || /^refused|^read: null$/.test(seen), String(seen));
  await page.close();
});
