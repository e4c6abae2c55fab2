// A prompt sent from a draft in the real desktop window: the session store asks the back end for a
// new dated workspace, reconnects to the agent server the application runs there and creates the
// session in that folder; the agent's write becomes a provenance record of the back end. A scripted
// model stands in for the provider.
// Usage: node desktop_draft_prompt.test.mjs <tamsu executable> <fakes folder>   (under xvfb-run)
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { freePort, webdriverRequest } from './webdriver_client.mjs';

const [executable, fakes] = process.argv.slice(2);
if (!executable || !fakes) throw new Error('usage: desktop_draft_prompt.test.mjs <tamsu> <fakes folder>');

const home = mkdtempSync(join(tmpdir(), 'tamsu-e2e-draft-'));
const dataDir = join(home, '.local/share/org.tamsu.rudariv');
const logFile = join(dataDir, 'debug.log');
let driver;
let model;
let base;
let session;

const webdriver = (method, path, body) => webdriverRequest(base, method, path, body);

async function until(condition, what, limitMs = 30000) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    try {
      if (await condition()) return;
    } catch {
      // the page may still be loading
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

const readLog = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');

// Runs `body` in the page with the session store as `store`; settles with what it returns.
async function inPage(body, args = []) {
  const answer = await webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      const store = window.__tamsuSessionStore;
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error: String(error) }));`,
    args,
  });
  if (!answer.ok) throw new Error(answer.error);
  return answer.value;
}

const invoke = (name, args) =>
  inPage('return window.__TAMSU__.invoke(args[0], args[1]);', [name, args]);

async function startModel() {
  model = spawn('node', [join(fakes, 'scripted-model.mjs')], { stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    model.stdout.on('data', (chunk) => {
      const port = /listening (\d+)/.exec(chunk.toString());
      if (port) resolve(Number(port[1]));
    });
    model.on('exit', () => reject(new Error('the scripted model ended')));
  });
}

before(async () => {
  // The agent's profile names the scripted model as the user's own provider; the application
  // adds its managed settings around it when it starts the agent server.
  const profile = join(dataDir, 'runtime/xdg-config/opencode');
  mkdirSync(profile, { recursive: true });
  const modelPort = await startModel();
  writeFileSync(
    join(profile, 'opencode.json'),
    JSON.stringify({
      $schema: 'https://opencode.ai/config.json',
      provider: {
        scripted: {
          npm: '@ai-sdk/openai-compatible',
          name: 'Scripted',
          options: { baseURL: `http://127.0.0.1:${modelPort}/v1`, apiKey: 'x' },
          models: { scripted: { name: 'Scripted', tool_call: true } },
        },
      },
      model: 'scripted/scripted',
      small_model: 'scripted/scripted',
    }),
  );

  // A computer signed in earlier: the window goes straight to the application. The hosted
  // models of the maker's service are the scripted model too.
  writeFileSync(
    join(dataDir, 'runtime/tamsu-device.json'),
    JSON.stringify({ access_token: 'token-e2e', lab_id: 'lab-1', lab_name: 'Growth Lab' }),
  );

  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: '',
      XDG_CONFIG_HOME: '',
      TAMSU_BASE_URL: `http://127.0.0.1:${modelPort}`,
    },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  await until(async () => (await webdriver('GET', '/status')).ready, 'the driver');
  const created = await webdriver('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] } },
    },
  });
  session = created.sessionId;
  await webdriver('POST', `/session/${session}/timeouts`, { script: 120000 });
  await until(
    async () =>
      (await webdriver('POST', `/session/${session}/execute/sync`, {
        script: 'return document.readyState === "complete" && !!window.__tamsuSessionStore;',
        args: [],
      })) === true,
    'the front end',
  );
  await until(() => /^\d+ connect OK$/m.test(readLog()), 'the page to connect', 120000);
});

after(async () => {
  if (session) await webdriver('DELETE', `/session/${session}`).catch(() => {});
  driver?.kill();
  model?.stdin.end();
  rmSync(home, { recursive: true, force: true });
});

test('a prompt in a draft runs a whole turn whose written file is recorded', async () => {
  const calls = [{ name: 'write', args: { filePath: 'results.csv', content: 'a,b\n1,2\n' } }];
  const id = await inPage('return store.getState().sendPrompt(args[0], undefined, "draft");', [
    `Save the results.\nCALLS: ${JSON.stringify(calls)}`,
  ]);
  assert.match(String(id), /^ses/, `no session was created:\n${readLog()}`);

  // The user approves what the agent asks for, as in the conversation view.
  let state;
  await until(async () => {
    state = await inPage(`
      const state = store.getState();
      for (const asked of state.permissions) await state.replyPermission(asked.requestId, 'once');
      return { currentId: state.currentId, workspace: state.workspace, threads: state.threads,
               running: !!state.runningSessions[args[0]],
               listed: state.sessions.find((session) => session.id === args[0]) ?? null };`, [id]);
    return !state.running && state.threads[id]?.blocks.at(-1)?.kind === 'status-line';
  }, 'the turn to end', 120000).catch((error) => {
    throw new Error(`${error.message}\n${JSON.stringify(state, null, 1)}\n${readLog().slice(-3000)}`);
  });

  // A draft without a folder gets a new dated one: the back end works there, and so does the session.
  const { workspace } = state;
  assert.match(workspace, /\/\d{4}-\d{2}-\d{2}-\d{4}$/);
  assert.equal(await invoke('workspace_path', {}), workspace);
  assert.equal(state.listed?.directory, workspace);
  assert.equal(state.currentId, id);
  assert.equal(state.threads.draft, undefined);
  const blocks = state.threads[id].blocks;
  assert.deepEqual(
    blocks.map((block) => block.kind),
    ['user', 'tool-call', 'artifact', 'agent', 'status-line'],
  );
  assert.deepEqual(
    { tool: blocks[1].tool, status: blocks[1].status, tone: blocks[4].tone },
    { tool: 'write', status: 'success', tone: 'done' },
  );
  assert.equal(readFileSync(join(workspace, 'results.csv'), 'utf8'), 'a,b\n1,2\n');

  // The written file is the first version of its record, by the tool and the model that wrote it:
  // signed in, the agent runs on the maker's hosted model (served here by the scripted model).
  // Recording is not awaited by the turn: it may finish after the turn's end.
  let history = [];
  await until(async () => {
    history = await invoke('artifact_history_cmd', { workspace, path: 'results.csv' });
    return history.length > 0;
  }, `the provenance record\n${readLog().slice(-2000)}`, 60000);
  assert.equal(history.length, 1, JSON.stringify(history));
  assert.deepEqual(
    { version: history[0].version, tool: history[0].tool, model: history[0].model },
    { version: 1, tool: 'write', model: 'tamsu/tamsu' },
  );
  // And the workspace's private snapshot history holds it.
  const refs = execFileSync('git', ['-C', workspace, 'for-each-ref', '--format=%(refname)', 'refs/veyra/snapshots'], {
    encoding: 'utf8',
    timeout: 10000,
  }).trim();
  assert.notEqual(refs, '');
  const snapshotted = execFileSync('git', ['-C', workspace, 'show', `${refs.split('\n')[0]}:results.csv`], {
    encoding: 'utf8',
    timeout: 10000,
  });
  assert.equal(snapshotted, 'a,b\n1,2\n');
});
