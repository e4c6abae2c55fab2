// A colleague's HTML page opened in the real desktop window, driven through WebKitWebDriver: until
// the user asks, it runs no script and sends nothing, not even what plain markup asks of the engine
// (preconnects, name look-ups); with its scripts running it reads nothing beside its own answer (its
// folder, another project, the snapshot repository, the loopback servers) and sends nothing, by
// any road (peer connections included), to listeners on loopback that stand for the page's author.
// The same holds for the page when the agent presents it inline in a conversation.
// Usage: node previewed_pages.test.mjs <tamsu executable>   (needs a display)
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import { openDesktopWindow, signIn, startScriptedModel, until, useScriptedModel } from './desktop_session.mjs';
import { hostilePage } from './hostile_page.mjs';
import { quietListeners } from './quiet_listeners.mjs';

const [executable] = process.argv.slice(2);
if (!executable) throw new Error('usage: previewed_pages.test.mjs <tamsu executable>');

const home = mkdtempSync(join(tmpdir(), 'tamsu-previewed-'));
let desktop;
let base;
let gateway;
let listener;
let collector;
let quiet;
let model;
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
  return hostilePage({ label, beacon, reads, token: gateway.token, quiet });
}

before(async () => {
  listener = createServer((request, response) => {
    received.push(`${request.method} ${request.url}`);
    response.writeHead(200, { 'access-control-allow-origin': '*' }).end('collected');
  });
  await new Promise((resolve) => listener.listen(0, '127.0.0.1', resolve));
  collector = `http://127.0.0.1:${listener.address().port}`;
  quiet = await quietListeners();
  model = await startScriptedModel();
  useScriptedModel(home, model.port);

  signIn(home);
  desktop = await openDesktopWindow({ executable, home, serviceUrl: model.url });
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
  model?.stop();
  await quiet?.close();
  await new Promise((resolve) => listener?.close(resolve));
  // The agent server may still be writing its files there as it ends.
  await until(() => {
    rmSync(home, { recursive: true, force: true });
    return true;
  }, 'the home removed', 60000);
});

/**
 * From now on our page keeps what previewed pages tell it, the policy violations it sees and how
 * many frames finished loading.
 */
const recordPage = () =>
  execute(`window.__previewed = [];
    window.__violations = [];
    window.__frameLoads = 0;
    document.addEventListener('load', (event) => event.target?.tagName === 'IFRAME' && window.__frameLoads++, true);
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

/**
 * Once the page in `scope` has loaded without its scripts, nothing reached its author; then the
 * user lets it run, and it tells what became of its reads.
 */
async function runScriptsOf(scope, label) {
  await until(() => execute('return window.__frameLoads > 0;'), `the page in ${scope} loaded`, 60000);
  assert.deepEqual(quiet.heard, [], 'what the page sent before the user let it run');
  assert.deepEqual(received, []);
  // The user's click, on the one that shows (a hidden pane may hold another).
  const clicked = await execute(
    `const button = [...document.querySelectorAll(arguments[0])].find((button) => button.checkVisibility());
     button?.click();
     return !!button;`,
    [`${scope} .file-preview__scripts-off button`],
  );
  assert.ok(clicked, `no Run scripts button in ${scope}`);
  return toldBy(label);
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
  const told = await runScriptsOf('.files-view', 'files');
  assertNothingRead(told);
  // The engine has no peer connections for a page; what it gives a page's hints is nothing.
  assert.match(told.peers, /^no peers/);
  // The refresh is our page's to stop, as the frame would leave for the author's address.
  await until(
    async () => (await execute('return window.__violations;')).some((seen) => seen.startsWith('frame-src')),
    'the refresh stopped by our page',
  );
  assert.deepEqual(received, []);
  assert.deepEqual(quiet.heard, []);
});

test('a page of a project opened in a viewer window reads nothing and sends nothing', async () => {
  const query = new URLSearchParams({ directory: join(base, 'projects', 'alpha'), path: 'report.html' }).toString();
  await execute('location.assign("/detached?" + arguments[0]);', [query]);
  // The files screen's frame of the last test stands until the viewer's page replaces it.
  await until(
    () =>
      execute(`return location.pathname === '/detached' &&
        document.querySelector('iframe.file-preview__frame--html') !== null;`),
    'the viewer',
    60000,
  );
  // The page may have spoken before our page listened: it is loaded again once our page does.
  await recordPage();
  await until(
    () =>
      execute(`const frame = document.querySelector('iframe.file-preview__frame--html');
        if (frame) frame.src = frame.src;
        return frame !== null;`),
    "the viewer's page loaded again",
  );
  const told = await runScriptsOf('.file-preview', 'viewer');
  assertNothingRead(told);
  await until(
    async () => (await execute('return window.__violations;')).some((seen) => seen.startsWith('frame-src')),
    'the refresh stopped by our page',
  );
  assert.deepEqual(received, []);
  assert.deepEqual(quiet.heard, []);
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

test('a page the agent presents inline in its turn sends nothing before a click, nor after', async () => {
  await execute('localStorage.setItem("ruvo.onboarding.tour.v1", "1"); location.assign("/live");');
  await until(() => desktop.pageReady(), 'the conversations', 60000);
  const store = (body, args) => desktop.inPage(body, args);
  await until(() => store("return store.getState().status === 'ready';"), 'the agent server connected', 180000);
  // A turn's calls run side by side, so the page is written a turn before it is presented.
  const turn = async (words, calls, conversation) => {
    const prompt = `${words}\nCALLS: ${JSON.stringify(calls)}`;
    const id = await store(
      'return store.getState().sendPrompt(args[0], ...(args[1] ? [args[1]] : [undefined, "draft"]));',
      [prompt, conversation],
    );
    const session = conversation ?? id;
    await until(
      () =>
        store(
          `const state = store.getState();
           for (const asked of state.permissions) await state.replyPermission(asked.requestId, 'once');
           const blocks = state.threads[args[0]]?.blocks ?? [];
           return !state.runningSessions[args[0]] && blocks.at(-1)?.kind === 'status-line' &&
             blocks.filter((block) => block.kind === 'user').length === args[1];`,
          [session, conversation ? 2 : 1],
        ),
      words,
      180000,
    );
    return session;
  };
  const page = reportOf('inline', 'notes.txt');
  const session = await turn('Write the report.', [{ name: 'write', args: { filePath: 'report.html', content: page } }]);
  await execute(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [
    `/live/${session}`,
  ]);
  await recordPage();
  await turn(
    'Show me the report.',
    [{ name: 'present_artifact', args: { path: 'report.html', display: 'inline', title: 'Quarterly report' } }],
    session,
  );
  const told = await runScriptsOf('.inline-artifact', 'inline');
  assertNothingRead(told);
  assert.match(told.peers, /^no peers/);
  assert.deepEqual(received, []);
  assert.deepEqual(quiet.heard, []);
});
