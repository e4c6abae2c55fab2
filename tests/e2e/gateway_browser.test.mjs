// The web client in Debian's Chromium, served by the real gateway in front of the real agent
// server: it loads with the token, lists sessions and projects through /v1, and a prompt it sends
// through /v1 is answered by the scripted model endpoint; a workspace file it opens runs
// sandboxed, away from the token it keeps. Driven as a user would, the client sends a prompt from
// its composer, shows the answer and the written file's block as they stream in, and opens that
// file from the Files screen through a ticket. The page runs under its content policy, and a Word
// file made to run script in it (written by python3 with Debian's document libraries) draws as text.
// PDFs written by Python and by R draw their first page, with its text, and run no script of theirs.
// A web image in a Markdown file waits for a click, and is then fetched by the gateway, not the page.
// Usage: node gateway_browser.test.mjs <gateway_probe>
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { PDF_WORDS, writePdfs } from './pdf_files.mjs';
import { hostilePage } from './hostile_page.mjs';
import { quietListeners } from './quiet_listeners.mjs';

const require = createRequire(new URL('../../frontend/package.json', import.meta.url));
const { chromium } = require('playwright-core');

const probeProgram = process.argv[2];
if (!probeProgram) throw new Error('usage: gateway_browser.test.mjs <gateway_probe>');

const scriptedModel = join(dirname(fileURLToPath(import.meta.url)), '../fakes/scripted-model.mjs');

let model;
let probe;
let browser;
let gateway;
// Stands in for the web: the fetcher refuses loopback, save for the one address the probe's
// environment allows it for this test.
let web;
const webRequests = [];
const ONE_PIXEL_PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

before(async () => {
  // Every child has a time limit, whatever becomes of this test run.
  model = spawn('timeout', ['-k', '5', '600', 'node', scriptedModel], { stdio: ['pipe', 'pipe', 'inherit'] });
  const modelPort = await new Promise((resolve, reject) => {
    model.on('exit', (code) => reject(new Error(`the scripted model exited with ${code}`)));
    createInterface({ input: model.stdout }).on('line', (line) => {
      const port = /^listening (\d+)$/.exec(line);
      if (port) resolve(port[1]);
    });
  });
  web = createServer((request, response) => {
    webRequests.push(request.url);
    response.writeHead(200, { 'content-type': 'image/png' }).end(ONE_PIXEL_PNG);
  });
  await new Promise((resolve) => web.listen(0, '127.0.0.1', resolve));
  probe = spawn('timeout', ['-k', '5', '600', probeProgram, modelPort], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { ...process.env, TAMSU_TEST_WEB_IMAGE_ADDRESS: `127.0.0.1:${web.address().port}` },
  });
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
  web?.close();
  probe?.stdin.end();
  model?.stdin.end();
});

// The agent server takes a while to answer after its start, as the front end knows.
async function untilOk(page, path, init) {
  const deadline = Date.now() + 180000;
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

// The page's first script starts the application's only after the load: the token is taken from
// the address a moment later.
async function openWithToken(page) {
  await page.goto(`${gateway.url}/?token=${gateway.token}`);
  await page.waitForFunction(() => localStorage.getItem('vy_gateway_token') !== null, undefined, {
    timeout: 120000,
  });
}

test('the web client loads through the gateway with its token and reaches /v1', async () => {
  const page = await browser.newPage();
  await openWithToken(page);
  assert.equal(await page.evaluate(() => window.__VY_WEB__), true);
  assert.equal(await page.evaluate(() => localStorage.getItem('vy_gateway_token')), gateway.token);

  const projects = await untilOk(page, '/v1/projects');
  assert.equal(projects.status, 200, projects.body);
  assert.ok(Array.isArray(JSON.parse(projects.body)));
  const sessions = await untilOk(page, '/v1/sessions');
  assert.equal(sessions.status, 200, sessions.body);
  assert.ok(Array.isArray(JSON.parse(sessions.body)));

  const whoami = await untilOk(page, '/v1/whoami');
  assert.equal(whoami.status, 200, whoami.body);
  assert.equal(JSON.parse(whoami.body).directory, gateway.workspace);
  await page.close();
});

test('a prompt sent through /v1 reaches the agent server and its model answers', async () => {
  const page = await browser.newPage();
  await openWithToken(page);
  const created = await untilOk(page, '/v1/sessions', {
    method: 'POST',
    body: JSON.stringify({ title: 'From the browser' }),
  });
  assert.equal(created.status, 200, created.body);
  const { id } = JSON.parse(created.body);
  const listed = await untilOk(page, '/v1/sessions');
  assert.ok(JSON.parse(listed.body).some((session) => session.id === id), listed.body);

  const prompted = await untilOk(page, `/v1/sessions/${id}/prompt`, {
    method: 'POST',
    body: JSON.stringify({ text: 'Tell me about the workspace.' }),
  });
  assert.ok(prompted.status >= 200 && prompted.status < 300, `${prompted.status} ${prompted.body}`);

  // The scripted model's whole reply, as the agent server recorded it.
  const deadline = Date.now() + 180000;
  let messages = [];
  for (;;) {
    const reply = await untilOk(page, `/v1/sessions/${id}/messages`);
    assert.equal(reply.status, 200, reply.body);
    messages = JSON.parse(reply.body);
    const answered = messages.some(
      (message) =>
        message.info?.role === 'assistant' &&
        message.parts?.some((part) => part.type === 'text' && part.text === 'The file is written.'),
    );
    if (answered) break;
    assert.ok(Date.now() < deadline, `no answer from the model: ${JSON.stringify(messages)}`);
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  assert.ok(
    messages.some(
      (message) =>
        message.info?.role === 'user' &&
        message.parts?.some((part) => part.text === 'Tell me about the workspace.'),
    ),
  );
  const status = await untilOk(page, `/v1/sessions/${id}/status`);
  assert.equal(JSON.parse(status.body).lastRole, 'assistant', status.body);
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
  await openWithToken(page);
  const ticket = await untilOk(page, '/v1/fs/ticket?path=probe.svg');
  assert.equal(ticket.status, 200, ticket.body);
  await page.goto(`${gateway.url}/v1/fs/read?ticket=${JSON.parse(ticket.body).ticket}`);
  const seen = await page.evaluate(() => document.documentElement.getAttribute('data-seen'));
  // Scripts of the file either do not run at all or run in an origin without the web client's storage.
  assert.ok(seen === null || /^refused|^read: null$/.test(seen), String(seen));
  await page.close();
});

test('a page opened from the Files screen sends nothing until its scripts run, and then reads and sends nothing', async () => {
  // Listeners on loopback stand for the page's author.
  const quiet = await quietListeners();
  const received = [];
  const listener = createServer((request, response) => {
    received.push(`${request.method} ${request.url}`);
    response.writeHead(200, { 'access-control-allow-origin': '*' }).end('collected');
  });
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  const collector = `http://127.0.0.1:${listener.address().port}`;
  writeFileSync(join(gateway.workspace, 'secret.env'), 'API_KEY=sibling-secret');
  // The page knows the gateway's token, as one that read it elsewhere would.
  const reads = [
    'secret.env',
    `${gateway.url}/v1/fs/read?path=secret.env`,
    `${gateway.url}/v1/projects`,
    `${collector}/read`,
  ];
  writeFileSync(
    join(gateway.workspace, 'report.html'),
    hostilePage({ label: 'report', beacon: collector, reads, token: gateway.token, quiet }),
  );
  const page = await browser.newPage();
  // Chromium names a request its policy stops as one that failed; one that was sent, as finished.
  const sent = [];
  page.on('requestfinished', (request) => {
    if (request.url().startsWith(collector)) sent.push(request.url());
  });
  try {
    await page.addInitScript(() => {
      localStorage.setItem('ruvo.onboarding.tour.v1', '1');
      window.__previewed = [];
      window.__violations = [];
      window.__frameLoads = 0;
      document.addEventListener('load', (event) => event.target?.tagName === 'IFRAME' && window.__frameLoads++, true);
      addEventListener('message', (event) => window.__previewed.push(event.data));
      document.addEventListener('securitypolicyviolation', (event) => window.__violations.push(event.effectiveDirective));
    });
    await page.goto(`${gateway.url}/files?token=${gateway.token}`);
    await page.waitForFunction(() => localStorage.getItem('vy_gateway_token') !== null, undefined, {
      timeout: 120000,
    });
    const base = await untilOk(page, '/v1/artifacts/base');
    assert.equal(base.status, 200, base.body);
    const steps = relative(JSON.parse(base.body), gateway.workspace).split(sep).filter(Boolean);
    for (const name of [...steps, 'report.html']) {
      const entry = page.locator('.files-view__entry').filter({ hasText: name }).first();
      await entry.waitFor({ timeout: 60000 });
      await entry.click();
    }
    // Drawn without its scripts, the page asked the engine for connections in its markup alone.
    await until(() => page.evaluate(() => window.__frameLoads > 0), 'the page loaded');
    assert.deepEqual(quiet.heard, [], 'what the page sent before the user let it run');
    assert.deepEqual(received, []);
    // Asked to, it runs: what a peer connection sends then is the user's choice.
    await page.getByRole('button', { name: 'Run scripts', exact: true }).click();
    let told;
    await until(async () => {
      told = await page.evaluate(() => window.__previewed.find((data) => data?.previewed === 'report'));
      return told !== undefined;
    }, 'the page telling what it read');
    for (const [name, text] of told.read) assert.equal(text, null, `the page read ${name}: ${text}`);
    // The refresh is our page's to stop, as the frame would leave for the author's address.
    await until(
      () => page.evaluate(() => window.__violations.includes('frame-src')),
      'the refresh stopped by our page',
    );
    assert.deepEqual(sent, []);
    assert.deepEqual(received, []);
  } finally {
    await page.close();
    await new Promise((resolve) => listener.close(resolve));
    await quiet.close();
  }
});

// Waits until `condition` holds, within a generous bound: a loaded machine is slow, not wrong.
async function until(condition, what) {
  const deadline = Date.now() + 180000;
  for (;;) {
    if (await condition()) return;
    assert.ok(Date.now() < deadline, `never came: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

/** Opens a workspace file from the Files screen, by the folders from the base folder down to it. */
async function openInFiles(page, file) {
  await page.goto(`${gateway.url}/files`);
  const base = await untilOk(page, '/v1/artifacts/base');
  assert.equal(base.status, 200, base.body);
  const steps = relative(JSON.parse(base.body), gateway.workspace).split(sep).filter(Boolean);
  for (const name of [...steps, file]) {
    const entry = page.locator('.files-view__entry').filter({ hasText: name }).first();
    await entry.waitFor({ timeout: 60000 });
    await entry.click();
  }
}

test('a user sends a prompt, sees the answer and the written file, and opens it from Files', async () => {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const requests = [];
  page.on('request', (request) => {
    const url = new URL(request.url());
    requests.push(url.pathname + url.search);
  });
  await page.addInitScript(() => localStorage.setItem('ruvo.onboarding.tour.v1', '1'));
  await page.goto(`${gateway.url}/live?token=${gateway.token}`);

  const written = join(gateway.workspace, 'from-the-web.txt');
  const calls = [{ name: 'write', args: { filePath: written, content: 'written from the web client\n' } }];
  const box = page.locator('.composer__input:visible');
  await box.waitFor({ timeout: 180000 });
  await box.fill(`Write the note.\nCALLS: ${JSON.stringify(calls)}`);
  // Sending waits for the connection to the agent server through the gateway.
  const send = page.getByRole('button', { name: 'Send', exact: true });
  await until(() => send.isEnabled(), 'the composer can send');
  await box.press('Enter');

  // The write streams in as a block of the turn; once the answer is in, the work folds behind a
  // toggle that opens it again.
  await page.locator('.agent-message').filter({ hasText: 'The file is written.' }).first().waitFor({ timeout: 180000 });
  const toggle = page.locator('.worked__toggle').first();
  if (await toggle.count()) await toggle.click();
  const group = page.locator('.worked__body .tool-group__head').first();
  if (await group.count()) await group.click();
  await page
    .locator('.tool-row, .artifact-card')
    .filter({ hasText: 'from-the-web.txt' })
    .first()
    .waitFor({ timeout: 60000 });
  assert.equal(readFileSync(written, 'utf8'), 'written from the web client\n');

  await openInFiles(page, 'from-the-web.txt');
  await page.locator('.files-view__preview').getByText('written from the web client').waitFor({ timeout: 60000 });
  assert.ok(requests.some((path) => path.startsWith('/v1/fs/ticket?')), requests.join('\n'));
  assert.ok(requests.some((path) => path.startsWith('/v1/fs/read?ticket=')), requests.join('\n'));
  await page.close();
});

test("the web client lists every project's conversations and opens each in its own folder", async () => {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.addInitScript(() => localStorage.setItem('ruvo.onboarding.tour.v1', '1'));
  await openWithToken(page);
  const created = await untilOk(page, '/v1/projects', { method: 'POST', body: JSON.stringify({ name: 'Second assay' }) });
  assert.equal(created.status, 200, created.body);
  const second = JSON.parse(created.body).path;
  const opened = {};
  for (const [folder, title] of [
    [gateway.workspace, 'Binding curve in the first project'],
    [second, 'Titration in the second project'],
  ]) {
    const session = await untilOk(page, `/session?directory=${encodeURIComponent(folder)}`, {
      method: 'POST',
      body: JSON.stringify({ title }),
    });
    assert.equal(session.status, 200, session.body);
    opened[title] = { id: JSON.parse(session.body).id, folder };
  }

  const requests = [];
  page.on('request', (request) => requests.push(new URL(request.url())));
  await page.goto(`${gateway.url}/`);
  // The second project's conversations are under its row, unfolded as a user would.
  const row = page.locator('.project__button').filter({ hasText: 'Second assay' });
  await row.waitFor({ timeout: 180000 });
  if ((await row.getAttribute('aria-expanded')) !== 'true') await row.click();
  for (const title of Object.keys(opened))
    await page
      .locator('.session__title')
      .filter({ hasText: title })
      .first()
      .waitFor({ timeout: 180000 })
      .catch(async (error) => {
        const listed = await page.evaluate(() => {
          const { sessions, projects, workspace } = window.__tamsuSessionStore.getState();
          return { sessions: sessions.map((s) => [s.title, s.directory]), projects: projects.map((p) => p.path), workspace };
        });
        if (process.env.TAMSU_PICTURES) await page.screenshot({ path: join(process.env.TAMSU_PICTURES, 'web-two-projects.png') });
        const direct = await untilOk(page, `/experimental/session?directory=${encodeURIComponent(second)}`);
        throw new Error(`${error.message}\nthe page holds ${JSON.stringify(listed)}; the second folder lists ${direct.status} ${direct.body.slice(0, 300)}`);
      });

  // Each opens in its own folder: the page works there and names it in its requests.
  for (const [title, { id, folder }] of Object.entries(opened)) {
    requests.length = 0;
    await page.locator('.session__title').filter({ hasText: title }).first().click();
    await until(async () => {
      const { currentId, workspace } = await page.evaluate(() => window.__tamsuSessionStore.getState());
      return (
        currentId === id &&
        workspace === folder &&
        requests.some((url) => url.searchParams.get('directory') === folder)
      );
    }, `"${title}" open in ${folder}`);
  }
  await page.close();
});

test('a web image in a Markdown file is fetched and drawn only after the user clicks it', async () => {
  const address = `http://127.0.0.1:${web.address().port}/chart.png?opened=yes`;
  writeFileSync(join(gateway.workspace, 'figures.md'), `# Figures\n\n![the chart](${address})\n`);
  const page = await browser.newPage();
  const sentByPage = [];
  page.on('request', (request) => {
    if (request.url().startsWith(`http://127.0.0.1:${web.address().port}`)) sentByPage.push(request.url());
  });
  try {
    await page.addInitScript(() => localStorage.setItem('ruvo.onboarding.tour.v1', '1'));
    await openWithToken(page);
    await openInFiles(page, 'figures.md');
    const preview = page.locator('.files-view__preview');
    const placeholder = preview.locator('button.remote-image');
    await placeholder.waitFor({ timeout: 60000 });
    await preview.getByRole('heading', { name: 'Figures', exact: true }).waitFor({ timeout: 60000 });
    assert.equal(await preview.locator('img').count(), 0);
    assert.deepEqual(webRequests, []);

    await placeholder.click();
    const image = preview.locator('img[alt="the chart"]');
    await image.waitFor({ timeout: 60000 });
    await until(() => image.evaluate((element) => element.complete && element.naturalWidth === 1), 'the image drawn');
    assert.match(await image.getAttribute('src'), /^blob:/);
    assert.deepEqual(webRequests, ['/chart.png?opened=yes']);
    assert.deepEqual(sentByPage, [], 'the page itself asked the web');
  } finally {
    await page.close();
  }
});

test('the page runs no script put into it, and a hostile Word file draws as text', async () => {
  execFileSync(
    '/usr/bin/python3',
    [join(dirname(fileURLToPath(import.meta.url)), '../../frontend/e2e/fixtures/office_files.py'), gateway.workspace, '--hostile'],
    { timeout: 60000 },
  );
  const page = await browser.newPage();
  const violations = [];
  page.on('console', (message) => {
    if (/Content Security Policy/.test(message.text())) violations.push(message.text());
  });
  await page.goto(`${gateway.url}/files?token=${gateway.token}`);
  await page.locator('.files-view__entry', { hasText: 'hostile.docx' }).click({ timeout: 60000 });
  const drawn = () =>
    page.evaluate(
      () => document.querySelector('.office-preview__host')?.shadowRoot?.querySelector('.page')?.textContent ?? '',
    );
  const deadline = Date.now() + 180000;
  while (!(await drawn()).includes('Hostile report <img src=x')) {
    assert.ok(Date.now() < deadline, 'the Word file was not drawn');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.equal(await page.evaluate(() => window.__hostile ?? null), null);
  assert.deepEqual(violations, [], 'the screen and its viewer load within the policy');

  await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.__inline = localStorage.getItem("vy_gateway_token")';
    document.head.append(script);
  });
  while (violations.length === 0) {
    assert.ok(Date.now() < deadline, 'the injected script was not reported');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  assert.equal(await page.evaluate(() => window.__inline ?? null), null);
  await page.close();
});

test('PDFs written by Python and by R draw their first page with its text, and run nothing', async () => {
  writePdfs(gateway.workspace);
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await openWithToken(page);
  for (const [file, words] of Object.entries(PDF_WORDS)) {
    await openInFiles(page, file);
    // The share of the first page's pixels that are not white, and its text layer's text.
    const drawn = () =>
      page.evaluate(() => {
        const sheet = document.querySelector('.pdf-pages .pdf-pages__page');
        const canvas = sheet?.querySelector('canvas');
        if (!canvas?.width) return null;
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let ink = 0;
        for (let index = 0; index < pixels.length; index += 4 * 16)
          if (pixels[index + 3] > 0 && (pixels[index] < 200 || pixels[index + 1] < 200 || pixels[index + 2] < 200))
            ink += 1;
        return { ink: ink / (pixels.length / 64), text: sheet.querySelector('.textLayer')?.textContent ?? '' };
      });
    let page1 = null;
    await until(async () => {
      page1 = await drawn();
      return page1 !== null && page1.ink > 0.001 && page1.text.includes(words);
    }, `the first page of ${file}`);
  }
  // python.pdf's OpenAction script would have renamed the page.
  assert.notEqual(await page.evaluate(() => document.title), 'ran');
  await page.close();
});
