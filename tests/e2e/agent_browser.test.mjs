// The agent's browser end to end: the real agent server, started by the application's launch with
// the browser control entry, offers the proxy's browser tools; conversations driven by a scripted
// model open a loopback page in Debian's Chromium through the real agent-browser, read it, and
// cannot reach each other's browser.
// Usage: node agent_browser.test.mjs <browser_agent_probe> <fakes folder>
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';

const [probeProgram, fakes] = process.argv.slice(2);
if (!probeProgram || !fakes) throw new Error('usage: agent_browser.test.mjs <browser_agent_probe> <fakes folder>');

const root = mkdtempSync(join(tmpdir(), 'tamsu-agent-browser-'));
const home = join(root, 'home');
// The desktop session's private runtime folder, which agent-browser keeps its daemons' sockets in.
// Without one they go under HOME, and a socket path longer than 103 bytes is refused: a short
// folder like /run/user/1000 keeps the conversations' sessions within it.
const runtimeDir = mkdtempSync('/tmp/tab-');
const browserEnvironment = { ...process.env, HOME: home, XDG_RUNTIME_DIR: runtimeDir };
const modelLog = join(root, 'model-requests.jsonl');
const leaseSentence = ' Uses only the browser lease owned by the current conversation.';
const noBrowser = 'this conversation has no open browser; call browser inventory, then open a target URL';
const strippedArguments = ['allowedDomains', 'session', 'namespace', 'restore', 'restoreSave', 'restoreCheckUrl',
  'restoreCheckText', 'restoreCheckFn', 'extraArgs', 'headed', 'webgpu'];

let site;
let pageUrl;
const pageVisits = [];
let model;
let probe;
let probeLines;
let probeError = '';
let started;

// One line from a child's standard output, or the child's end as a failure.
function nextLine(lines, child, what) {
  return new Promise((resolvePromise, reject) => {
    const ended = (code) => reject(new Error(`${what} exited with ${code}\n${probeError}`));
    child.once('exit', ended);
    lines.once('line', (line) => {
      child.off('exit', ended);
      resolvePromise(line);
    });
  });
}

function listen(server) {
  return new Promise((resolvePromise) => server.listen(0, '127.0.0.1', () => resolvePromise(server.address().port)));
}

async function api(method, path, body, timeoutMs = 180000) {
  const response = await fetch(started.url + path, {
    method,
    headers: {
      'content-type': 'application/json',
      authorization: 'Basic ' + Buffer.from(`opencode:${started.password}`).toString('base64'),
    },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  return { status: response.status, value: text ? JSON.parse(text) : undefined };
}

// One user turn that makes the scripted model call the given tools; answers their tool parts.
async function turn(session, calls) {
  const sent = await api('POST', `/session/${session}/message`, {
    parts: [{ type: 'text', text: `CALLS: ${JSON.stringify(calls)}` }],
  });
  assert.equal(sent.status, 200, JSON.stringify(sent.value));
  const messages = (await api('GET', `/session/${session}/message`)).value;
  return messages.flatMap((message) => message.parts).filter((part) => part.type === 'tool').slice(-calls.length);
}

async function newConversation() {
  return (await api('POST', '/session', {})).value.id;
}

const leaseOf = (session) => 'vyd-' + session.replace(/[^A-Za-z0-9_-]/g, '');
const browserTool = (name) => `veyra-browser_agent_browser_${name}`;

function agentBrowser(...args) {
  return spawnSync(started.agentBrowser, ['--namespace', 'veyra-desktop', ...args], {
    env: browserEnvironment,
    encoding: 'utf8',
    timeout: 60000,
  });
}

async function probeCommand(name) {
  probe.stdin.write(name + '\n');
  return JSON.parse(await nextLine(probeLines, probe, 'the probe'));
}

before(async () => {
  mkdirSync(home);
  site = createServer((request, response) => {
    pageVisits.push({ url: request.url, agent: request.headers['user-agent'] ?? '' });
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end('<!doctype html><html><head><title>Zebrafish atlas</title></head><body><h1>Embryo stages</h1></body></html>');
  });
  pageUrl = `http://127.0.0.1:${await listen(site)}/atlas`;

  model = spawn(process.execPath, [join(fakes, 'scripted-model.mjs')], {
    env: { ...process.env, TAMSU_SCRIPTED_MODEL_LOG: modelLog },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const listening = await nextLine(createInterface({ input: model.stdout }), model, 'the scripted model');
  const modelPort = /^listening (\d+)$/.exec(listening)[1];

  probe = spawn(probeProgram, [`http://127.0.0.1:${modelPort}/v1`], {
    cwd: root,
    env: browserEnvironment,
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  probe.stderr.on('data', (chunk) => (probeError += chunk));
  probeLines = createInterface({ input: probe.stdout });
  started = JSON.parse(await nextLine(probeLines, probe, 'the probe'));

  // A request that arrives while the server is still starting can go unanswered: poll briefly.
  const deadline = Date.now() + 90000;
  for (;;) {
    const servers = await api('GET', '/mcp', undefined, 2000).catch(() => undefined);
    if (servers?.value?.['veyra-browser']?.status === 'connected') break;
    if (Date.now() > deadline) throw new Error(`the browser server never connected: ${JSON.stringify(servers?.value)}\n${probeError}`);
    await new Promise((resolvePromise) => setTimeout(resolvePromise, 250));
  }
});

after(async () => {
  if (probe && probe.exitCode === null) {
    const ended = new Promise((resolvePromise) => probe.once('exit', resolvePromise));
    probe.stdin.end();
    await Promise.race([ended, new Promise((resolvePromise) => setTimeout(resolvePromise, 30000))]);
    probe.kill();
  }
  // Whatever happened above, no browser of this test outlives it.
  if (started) agentBrowser('close', '--all');
  model?.stdin.end();
  site?.close();
  for (const folder of [root, runtimeDir]) rmSync(folder, { recursive: true, force: true });
});

test('the launch points the browser entry at this program and the agent-browser beside it', () => {
  const entry = JSON.parse(readFileSync(started.config, 'utf8')).mcp['veyra-browser'];
  assert.equal(started.agentBrowser, join(dirname(resolve(probeProgram)), 'agent-browser'));
  assert.equal(started.browserMcp, resolve(probeProgram));
  assert.deepEqual(entry.command, [started.browserMcp, '--browser-mcp', started.agentBrowser, 'mcp', '--tools', 'core']);
  assert.equal(entry.environment.AGENT_BROWSER_NAMESPACE, 'veyra-desktop');
  assert.equal(entry.environment.AGENT_BROWSER_EXECUTABLE_PATH, started.chrome.path);
});

test('a conversation opens a loopback page in Chromium and reads its title and snapshot', async () => {
  const session = await newConversation();
  const [open] = await turn(session, [{ name: browserTool('open'), args: { url: pageUrl, headed: true, namespace: 'other' } }]);
  assert.equal(open.state.status, 'completed', JSON.stringify(open.state));
  assert.equal(open.state.input.session, leaseOf(session));
  assert.match(open.state.output, /Zebrafish atlas/);
  assert.ok(pageVisits.some((visit) => visit.url === '/atlas' && /Chrome/.test(visit.agent)), JSON.stringify(pageVisits));

  const [title, snapshot, inventory] = await turn(session, [
    { name: browserTool('get_title'), args: {} },
    { name: browserTool('snapshot'), args: {} },
    { name: browserTool('inventory'), args: {} },
  ]);
  assert.equal(title.state.status, 'completed', JSON.stringify(title.state));
  assert.match(title.state.output, /Zebrafish atlas/);
  assert.match(snapshot.state.output, /heading "Embryo stages"/);
  const own = JSON.parse(inventory.state.output);
  assert.equal(own.currentConversation.browserOpen, true);
  assert.deepEqual(own.currentConversation.tabs.map((tab) => tab.url), [pageUrl]);
  assert.equal(own.otherManagedResources.openBrowserCount, 0);
});

test('the model is offered the rewritten browser catalogue', () => {
  const offered = readFileSync(modelLog, 'utf8').trim().split('\n').map((line) => JSON.parse(line))
    .map((body) => body.tools ?? []).find((tools) => tools.some((tool) => tool.function.name === browserTool('open')));
  assert.ok(offered, 'no request offered the browser tools');
  const browserTools = offered.map((tool) => tool.function).filter((tool) => tool.name.startsWith('veyra-browser_'));
  const names = browserTools.map((tool) => tool.name);
  for (const name of ['open', 'snapshot', 'get_title', 'close', 'tab_list', 'inventory'])
    assert.ok(names.includes(browserTool(name)), `${name} missing from ${names}`);
  for (const tool of browserTools) {
    if (tool.name === browserTool('inventory')) continue;
    assert.ok(tool.description.endsWith(leaseSentence), `${tool.name}: ${tool.description}`);
    const properties = Object.keys(tool.parameters?.properties ?? {});
    for (const name of strippedArguments) assert.ok(!properties.includes(name), `${tool.name} still takes ${name}`);
  }
  const byName = Object.fromEntries(browserTools.map((tool) => [tool.name, tool]));
  assert.match(byName[browserTool('open')].description, /^Escalation only: try the built-in fetch and search tools/);
  assert.ok(!('all' in byName[browserTool('close')].parameters.properties));
  assert.match(byName[browserTool('inventory')].description, /^Inspect the current conversation's managed browser/);
});

test("a second conversation cannot touch the first one's browser or tab", async () => {
  const first = await newConversation();
  const [opened] = await turn(first, [{ name: browserTool('open'), args: { url: pageUrl } }]);
  assert.equal(opened.state.status, 'completed', JSON.stringify(opened.state));

  const second = await newConversation();
  // The guard puts the second conversation's own lease over the one it names.
  const foreign = { session: leaseOf(first) };
  const [title, tabSwitch, close, inventory] = await turn(second, [
    { name: browserTool('get_title'), args: foreign },
    { name: browserTool('tab_switch'), args: { ...foreign, tab: 't1' } },
    { name: browserTool('close'), args: { ...foreign, all: true } },
    { name: browserTool('inventory'), args: foreign },
  ]);
  for (const part of [title, tabSwitch]) {
    assert.equal(part.state.input.session, leaseOf(second));
    assert.equal(part.state.status, 'error', JSON.stringify(part.state));
    assert.deepEqual(JSON.parse(part.state.error), { error: noBrowser });
  }
  assert.equal(close.state.status, 'completed', JSON.stringify(close.state));
  assert.deepEqual(JSON.parse(close.state.output), { released: true, alreadyClosed: true });
  const seen = JSON.parse(inventory.state.output);
  assert.equal(seen.currentConversation.browserOpen, false);
  assert.equal(seen.currentConversation.tabs, null);
  // The first conversation's browser and the one of the test before.
  assert.equal(seen.otherManagedResources.openBrowserCount, 2, inventory.state.output);
  assert.equal(seen.legacyManagedResources.openBrowserCount, 0, inventory.state.output);
  assert.ok(!inventory.state.output.includes(pageUrl) && !inventory.state.output.includes('Zebrafish'), 'other browsers are shown in detail');

  // The first conversation's browser is still there, on its page.
  const [still] = await turn(first, [{ name: browserTool('get_title'), args: {} }]);
  assert.equal(still.state.status, 'completed', JSON.stringify(still.state));
  assert.match(still.state.output, /Zebrafish atlas/);
});

test("the browser profiles are read from the real agent-browser's answer", async () => {
  const profiles = join(home, '.config', 'chromium');
  const cases = [
    { what: 'no browser profile folder', localState: undefined, expected: [] },
    {
      what: 'two profiles',
      localState: { profile: { info_cache: { Default: { name: 'Person 1' }, 'Profile 1': { name: 'Lab' } } } },
      expected: [{ directory: 'Default', name: 'Person 1' }, { directory: 'Profile 1', name: 'Lab' }],
    },
  ];
  for (const { what, localState, expected } of cases) {
    rmSync(join(profiles, 'Local State'), { force: true });
    if (localState) {
      mkdirSync(profiles, { recursive: true });
      writeFileSync(join(profiles, 'Local State'), JSON.stringify(localState));
    }
    assert.deepEqual(await probeCommand('agent_browser_profiles'), { answer: expected }, what);
  }
});

test("closing the agent's browsers ends every conversation's browser", async () => {
  assert.notDeepEqual(JSON.parse(agentBrowser('--json', 'session', 'list').stdout).data.sessions, []);
  assert.deepEqual(await probeCommand('close_agent_browser'), { answer: null });
  const listed = agentBrowser('--json', 'session', 'list');
  assert.deepEqual(JSON.parse(listed.stdout).data.sessions, [], listed.stdout + listed.stderr);
});
