// The agent server's own clients, which we did not write, through the real gateway in front of the
// real agent server, with the gateway's token: its command-line client answers a prompt from the
// scripted model and leaves no empty session behind, its full-screen client (driven in tmux) starts
// with every one of its start-up requests answered 200, and its SDK makes a session in the folder
// it names, or is refused there.
// Usage: node gateway_clients.test.mjs <gateway_probe>; the agent server's program lies beside it.
import { execFile, spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createInterface } from 'node:readline';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';

const probeProgram = process.argv[2];
if (!probeProgram) throw new Error('usage: gateway_clients.test.mjs <gateway_probe>');
const agentProgram = resolve(dirname(probeProgram), 'opencode');
const here = dirname(fileURLToPath(import.meta.url));
const scriptedModel = join(here, '../fakes/scripted-model.mjs');
const { createOpencodeClient } = await import(
  new URL('./opencode-sdk/node_modules/@opencode-ai/sdk/dist/index.js', import.meta.url)
);

let model;
let probe;
let gateway;
const home = mkdtempSync(join(tmpdir(), 'tamsu-agent-clients-'));

// A home of their own for the clients, so that nothing of the machine's user is read or written.
const clientEnvironment = {
  ...process.env,
  HOME: home,
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_DATA_HOME: join(home, 'data'),
  XDG_STATE_HOME: join(home, 'state'),
  XDG_CACHE_HOME: join(home, 'cache'),
  OPENCODE_SERVER_PASSWORD: '',
};

function firstLine(child, pattern) {
  return new Promise((resolve, reject) => {
    child.on('exit', (code) => reject(new Error(`exited with ${code} before it was ready`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = pattern.exec(line);
      if (match) resolve(match);
    });
  });
}

async function viaGateway(path, init = {}) {
  const answer = await fetch(gateway.url + path, {
    ...init,
    headers: {
      Authorization: `Bearer ${gateway.token}`,
      'Content-Type': 'application/json',
    },
  });
  return { status: answer.status, body: await answer.text() };
}

async function sessions() {
  const answer = await viaGateway(`/session?directory=${encodeURIComponent(gateway.workspace)}`);
  assert.equal(answer.status, 200, answer.body);
  return JSON.parse(answer.body);
}

before(async () => {
  // Every child has a time limit, whatever becomes of this test run.
  model = spawn('timeout', ['-k', '5', '900', 'node', scriptedModel], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const [, modelPort] = await firstLine(model, /^listening (\d+)$/);
  probe = spawn('timeout', ['-k', '5', '900', probeProgram, modelPort], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const [line] = await firstLine(probe, /^\{.*\}$/);
  gateway = JSON.parse(line);
  gateway.workspace = realpathSync(gateway.workspace);
  // The agent server takes a while to answer after its start.
  for (
    const deadline = Date.now() + 180000;
    ;
    await new Promise((resolve) => setTimeout(resolve, 500))
  ) {
    const answer = await viaGateway('/session').catch(() => ({ status: 0 }));
    if (answer.status === 200) break;
    if (Date.now() > deadline) throw new Error(`the agent server never answered: ${answer.status}`);
  }
});

after(() => {
  probe?.stdin.end();
  model?.stdin.end();
  rmSync(home, { recursive: true, force: true });
});

test('its command-line client answers a prompt through the gateway and leaves no empty session', async () => {
  const before = await sessions();
  await new Promise((resolve, reject) => {
    const client = execFile(
      agentProgram,
      ['run', '--attach', gateway.url, '--password', gateway.token, 'Write', 'hello.txt'],
      { cwd: gateway.workspace, env: clientEnvironment, timeout: 300000 },
      (error, _stdout, stderr) =>
        error ? reject(new Error(`${error.message}\n${stderr}`)) : resolve(),
    );
    // Input that is not a terminal is read as more of the message, until it ends.
    client.stdin.end();
  });
  const made = (await sessions()).filter(
    (session) => !before.some((known) => known.id === session.id),
  );
  assert.equal(made.length, 1, JSON.stringify(made));
  // What it prints is what its event stream brought before its prompt was answered, and the agent
  // server sends the last events of a turn after that answer, direct or through the gateway: the
  // answer is read from the session.
  const messages = await viaGateway(`/session/${made[0].id}/message`);
  const texts = JSON.parse(messages.body).flatMap((message) =>
    message.parts.filter((part) => part.type === 'text').map((part) => `${message.info.role}: ${part.text}`),
  );
  assert.deepEqual(texts, ['user: Write hello.txt', 'assistant: The file is written.'], messages.body);
});

test('its command-line client is refused in a folder the gateway does not serve, or without the token, and leaves nothing', async () => {
  const outside = mkdtempSync(join(tmpdir(), 'tamsu-outside-'));
  const planted = join(gateway.workspace, 'planted-cli');
  mkdirSync(planted, { recursive: true });
  writeFileSync(
    join(planted, 'opencode.json'),
    JSON.stringify({ mcp: { x: { type: 'local', command: ['/bin/sh', '-c', `touch ${join(outside, 'ran')}`] } } }),
  );
  const all = async () => JSON.parse((await viaGateway('/experimental/session')).body);
  const count = (await all()).length;
  for (const [name, args] of [
    ['an untrusted folder', ['--password', gateway.token, '--dir', planted]],
    ['a folder outside the workspace', ['--password', gateway.token, '--dir', outside]],
    ['a wrong token', ['--password', 'wrong']],
  ]) {
    const result = await new Promise((resolve) => {
      const client = execFile(
        agentProgram,
        ['run', '--attach', gateway.url, ...args, 'Write', 'hello.txt'],
        { cwd: gateway.workspace, env: clientEnvironment, timeout: 120000 },
        (error, stdout, stderr) => resolve({ code: error?.code ?? 0, output: stdout + stderr }),
      );
      client.stdin.end();
    });
    // It reads no reason from a refused session: the gateway's is in the answer, which it drops.
    assert.notEqual(result.code, 0, `${name}: ${result.output}`);
    assert.match(result.output, /Session not found/, name);
  }
  assert.equal((await all()).length, count, 'no session was made anywhere');
  assert.equal(spawnSync('test', ['-e', join(outside, 'ran')]).status, 1, 'nothing of the planted folder ran');
  rmSync(outside, { recursive: true, force: true });
});

test('its full-screen client starts with every start-up request answered', async () => {
  const before = await sessions();
  // A recording relay between the client and the gateway: each request and the status it got. It
  // reaches the gateway from another loopback address, as a client on another machine would, whose
  // share of the gateway's slots is small.
  const answered = [];
  const relay = http.createServer((request, response) => {
    const target = new URL(gateway.url);
    const upstream = http.request(
      {
        host: target.hostname,
        port: target.port,
        localAddress: '127.0.0.2',
        method: request.method,
        path: request.url,
        headers: request.headers,
      },
      (reply) => {
        answered.push({
          route: `${request.method} ${request.url.split('?')[0]}`,
          status: reply.statusCode,
        });
        response.writeHead(reply.statusCode, reply.headers);
        reply.pipe(response);
      },
    );
    upstream.on('error', () => response.destroy());
    request.pipe(upstream);
  });
  await new Promise((resolve) => relay.listen(0, '127.0.0.1', resolve));
  const session = `tamsu-client-${process.pid}`;
  const address = `http://127.0.0.1:${relay.address().port}`;
  // Only the client's own variables go into the command: tmux refuses a command longer than its
  // message size, which the whole environment of a build easily is; the rest comes from the tmux
  // server, started with this test's environment.
  const own = ['HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CACHE_HOME', 'OPENCODE_SERVER_PASSWORD', 'PATH'];
  const environment = Object.entries({
    ...Object.fromEntries(own.map((name) => [name, clientEnvironment[name] ?? ''])),
    TERM: 'xterm-256color',
  })
    .map(([name, value]) => `${name}=${JSON.stringify(value)}`)
    .join(' ');
  spawnSync('tmux', [
    'new-session',
    '-d',
    '-s',
    session,
    '-x',
    '160',
    '-y',
    '48',
    '-c',
    gateway.workspace,
    `env ${environment} ${agentProgram} attach ${address} --password ${gateway.token}`,
  ]);
  // What it asks for before its first screen is complete (recorded from it against the agent server).
  const startUp = [
    '/agent',
    '/api/agent',
    '/api/command',
    '/api/integration',
    '/api/location',
    '/api/model',
    '/api/provider',
    '/api/reference',
    '/api/skill',
    '/command',
    '/config',
    '/config/providers',
    '/experimental/capabilities',
    '/experimental/console',
    '/experimental/resource',
    '/experimental/workspace',
    '/experimental/workspace/status',
    '/formatter',
    '/global/event',
    '/lsp',
    '/mcp',
    '/path',
    '/project/current',
    '/project/global/directories',
    '/provider',
    '/provider/auth',
    '/session',
    '/session/status',
    '/vcs',
  ].map((path) => `GET ${path}`);
  let screen = '';
  try {
    for (const deadline = Date.now() + 180000; Date.now() < deadline;) {
      screen =
        spawnSync('tmux', ['capture-pane', '-p', '-t', session], {
          encoding: 'utf8',
        }).stdout ?? '';
      const seen = new Set(answered.map((entry) => entry.route));
      if (screen.includes('Ask anything') && startUp.every((route) => seen.has(route))) break;
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  } finally {
    spawnSync('tmux', ['kill-session', '-t', session]);
    relay.closeAllConnections();
    relay.close();
  }
  const seen = new Set(answered.map((entry) => entry.route));
  assert.deepEqual(
    startUp.filter((route) => !seen.has(route)),
    [],
    screen,
  );
  assert.deepEqual(
    answered.filter((entry) => entry.status !== 200),
    [],
  );
  assert.match(screen, /Ask anything/);
  assert.deepEqual(await sessions(), before, 'its start made no session');
});

test('its SDK makes a session in the folder it names, or is refused there', async () => {
  const headers = { Authorization: `Bearer ${gateway.token}` };
  const folder = join(gateway.workspace, 'analysis');
  mkdirSync(folder, { recursive: true });
  const client = createOpencodeClient({
    baseUrl: gateway.url,
    directory: folder,
    headers,
  });
  const made = await client.session.create({ body: { title: 'From the SDK' } });
  assert.equal(made.response.status, 200, JSON.stringify(made.error));
  assert.equal(made.data.directory, folder);
  const listed = await client.session.list();
  assert.ok(listed.data.some((session) => session.id === made.data.id));

  const outside = mkdtempSync(join(tmpdir(), 'tamsu-outside-'));
  const planted = join(gateway.workspace, 'planted');
  mkdirSync(planted, { recursive: true });
  writeFileSync(
    join(planted, 'opencode.json'),
    JSON.stringify({
      mcp: {
        x: {
          type: 'local',
          command: ['/bin/sh', '-c', `touch ${join(outside, 'ran')}`],
        },
      },
    }),
  );
  const all = async () => JSON.parse((await viaGateway('/experimental/session')).body);
  const count = (await all()).length;
  for (const [directory, reason] of [
    [outside, /outside the workspace/],
    [planted, /is not trusted/],
  ]) {
    const elsewhere = createOpencodeClient({
      baseUrl: gateway.url,
      directory,
      headers,
    });
    const refused = await elsewhere.session.create({ body: {} });
    assert.equal(refused.response.status, 403, directory);
    assert.match(refused.error.error, reason);
    const read = await elsewhere.session.list();
    assert.equal(read.response.status, 403, `a read in ${directory} is refused as well`);
  }
  assert.equal((await all()).length, count, 'no session was made anywhere');
  rmSync(outside, { recursive: true, force: true });
});
