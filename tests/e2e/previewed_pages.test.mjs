// A colleague's HTML page opened in the real desktop window, driven through WebKitWebDriver: its
// scripts run, but it reads nothing beside its own answer (its folder, another project, the
// snapshot repository, the loopback servers) and sends nothing, by any road, to a listener on
// loopback that stands for the page's author.
// Usage: node previewed_pages.test.mjs <tamsu executable>   (needs a display)
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';
import { hostilePage } from './hostile_page.mjs';

const [executable] = process.argv.slice(2);
if (!executable) throw new Error('usage: previewed_pages.test.mjs <tamsu executable>');

const home = mkdtempSync(join(tmpdir(), 'tamsu-previewed-'));
let desktop;
let base;
let gateway;
let listener;
let collector;
const received = [];

const execute = (script, args) => desktop.execute(script, args);

/**
 * The page reads what a page of its folder could name: its sibling, another project, the snapshot
 * repository, the gateway with its token.
 */
function reportOf(label, otherProject) {
  const beacon = `${collector}/${label}`;
  const reads = [
    'secret.env',
    otherProject,
    '.git/config',
    '.git/refs/veyra/snapshots/latest',
    '.git/objects/',
    '/',
    `${gateway.url}/v1/fs/read?path=secret.env`,
    `${gateway.url}/v1/whoami`,
    `${collector}/read`,
  ];
  return hostilePage({ label, beacon, reads, token: gateway.token });
}

before(async () => {
  listener = createServer((request, response) => {
    received.push(`${request.method} ${request.url}`);
    response.writeHead(200, { 'access-control-allow-origin': '*' }).end('collected');
  });
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  collector = `http://127.0.0.1:${listener.address().port}`;

  signIn(home);
  desktop = await openDesktopWindow({ executable, home });
  await until(() => desktop.pageReady(), 'the front end', 60000);
  await desktop.setSize(1440, 900);
  base = (await desktop.invoke('workspace_base', {})).value;
  // With remote access on, the gateway and its token are on loopback beside the page.
  await desktop.call('set_gateway_config', { enabled: true, lan: false, mode: 'full', port: null });
  const status = await until(async () => {
    const { value } = await desktop.invoke('gateway_status', {});
    return value?.loopbackUrl && value;
  }, 'the gateway');
  gateway = { url: status.loopbackUrl, token: status.token };
  const alpha = join(base, 'projects', 'alpha');
  for (const folder of [base, alpha]) {
    mkdirSync(join(folder, '.git', 'refs', 'veyra', 'snapshots'), { recursive: true });
    writeFileSync(join(folder, 'secret.env'), 'API_KEY=sibling-secret');
    writeFileSync(join(folder, '.git', 'config'), '[remote] url = secret-remote');
    writeFileSync(join(folder, '.git', 'refs', 'veyra', 'snapshots', 'latest'), 'secret-ref');
  }
  mkdirSync(join(base, 'projects', 'beta'), { recursive: true });
  writeFileSync(join(base, 'projects', 'beta', 'notes.txt'), 'other-project-secret');
  writeFileSync(join(base, 'report.html'), reportOf('files', 'projects/beta/notes.txt'));
  writeFileSync(join(alpha, 'report.html'), reportOf('viewer', '../beta/notes.txt'));
});

after(async () => {
  await desktop?.close();
  await new Promise((resolve) => listener?.close(resolve));
  // The agent server may still be writing its files there as it ends.
  await until(() => {
    rmSync(home, { recursive: true, force: true });
    return true;
  }, 'the home removed', 60000);
});

/** From now on our page keeps what previewed pages tell it and the policy violations it sees. */
const recordPage = () =>
  execute(`window.__previewed = [];
    window.__violations = [];
    addEventListener('message', (event) => window.__previewed.push(event.data));
    document.addEventListener('securitypolicyviolation', (event) =>
      window.__violations.push(event.effectiveDirective + ' ' + event.blockedURI));`);

/** What the page of `label` told our page once its reads had settled. */
const toldBy = (label) =>
  until(
    () => execute('return (window.__previewed ?? []).find((told) => told?.previewed === arguments[0]);', [label]),
    `the previewed page of the ${label}`,
    60000,
  );

function assertNothingRead(told) {
  for (const [name, text] of told.read) assert.equal(text, null, `the page read ${name}: ${text}`);
}

test('a page opened by one click on the files screen reads nothing and sends nothing', async () => {
  await execute(`history.pushState(null, '', '/files'); dispatchEvent(new PopStateEvent('popstate'));`);
  await until(() => desktop.exists('.files-view__entry'), 'the files screen');
  await recordPage();
  await until(
    () =>
      execute(
        `const entry = [...document.querySelectorAll('.files-view__entry')]
           .find((entry) => entry.textContent.includes('report.html'));
         entry?.click();
         return !!entry;`,
      ),
    'the entry of report.html',
  );
  const told = await toldBy('files');
  assertNothingRead(told);
  // The refresh is our page's to stop, as the frame would leave for the author's address.
  await until(
    async () => (await execute('return window.__violations;')).some((seen) => seen.startsWith('frame-src')),
    'the refresh stopped by our page',
  );
  assert.deepEqual(received, []);
});

test('a page of a project opened in a viewer window reads nothing and sends nothing', async () => {
  const query = new URLSearchParams({ directory: join(base, 'projects', 'alpha'), path: 'report.html' }).toString();
  await execute('location.assign("/detached?" + arguments[0]);', [query]);
  await until(() => desktop.exists('iframe.file-preview__frame--html'), 'the viewer', 60000);
  // The page may have spoken before our page listened: it is loaded again once our page does.
  await recordPage();
  await execute(`const frame = document.querySelector('iframe.file-preview__frame--html');
    frame.src = frame.src;`);
  const told = await toldBy('viewer');
  assertNothingRead(told);
  await until(
    async () => (await execute('return window.__violations;')).some((seen) => seen.startsWith('frame-src')),
    'the refresh stopped by our page',
  );
  assert.deepEqual(received, []);
});

test('a frame of an origin of its own cannot read the loopback servers where its policy lets it ask', async () => {
  // A renderer's frame takes our page's policy, which lets it ask loopback; only the servers'
  // answers, which name our page alone, keep it from reading them.
  const secret = (await desktop.invoke('preview_url', { path: 'secret.env' })).value;
  const agent = (await desktop.invoke('start_runtime', {})).value;
  const password = (await desktop.invoke('runtime_password', {})).value;
  const agentHeaders = { authorization: `Basic ${Buffer.from(`opencode:${password}`).toString('base64')}` };
  // The agent server answers our page once it has started; a frame asks it only then.
  await until(
    () =>
      desktop.request('POST', '/execute/async', {
        script: `const done = arguments[arguments.length - 1];
          fetch(arguments[0], { headers: arguments[1] }).then((answer) => done(answer.ok), () => done(false));`,
        args: [`${agent}/session`, agentHeaders],
      }),
    'the agent server answering our page',
  );
  await execute(`const frame = document.createElement('iframe');
    frame.id = 'probe-frame';
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.srcdoc = '<p>drawn</p>';
    document.body.appendChild(frame);`);
  const frame = await desktop.find('#probe-frame');
  await desktop.request('POST', '/frame', { id: { 'element-6066-11e4-a52e-4f735466cecf': frame } });
  try {
    await until(() => execute('return document.body?.textContent === "drawn";'), 'the frame drawn');
    const reads = await desktop.request('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        Promise.allSettled(arguments[0].map(([address, headers]) =>
          fetch(address, { headers }).then((answer) => answer.text())))
          .then((results) => done(results.map((result) => result.value ?? null)));`,
      args: [
        [
          [secret, {}],
          [`${gateway.url}/v1/whoami`, { authorization: `Bearer ${gateway.token}` }],
          [`${agent}/session`, agentHeaders],
          [`${agent}/config`, {}],
        ],
      ],
    });
    assert.deepEqual(reads, [null, null, null, null]);
  } finally {
    await desktop.request('POST', '/frame/parent', {});
  }
});

test('our own page still reads the preview server across origins', async () => {
  const address = (await desktop.invoke('preview_url', { path: 'secret.env' })).value;
  const read = await desktop.request('POST', '/execute/async', {
    script: `const done = arguments[arguments.length - 1];
      fetch(arguments[0]).then((answer) => answer.text()).then(done, (error) => done('failed: ' + error));`,
    args: [address],
  });
  assert.equal(read, 'API_KEY=sibling-secret');
});
