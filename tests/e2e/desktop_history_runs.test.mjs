// In the real desktop window, after agent turns that write a file twice and run it: the file's
// history lists both versions with their tool, model and environment and drafts a reproduce prompt;
// the runs view lists the run and opens its log; the settings change the theme and the zoom. A
// scripted model stands in for the provider.
// Usage: node desktop_history_runs.test.mjs <tamsu executable> <fakes folder>   (under xvfb-run)
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { freePort, webdriverRequest } from './webdriver_client.mjs';

const [executable, fakes] = process.argv.slice(2);
if (!executable || !fakes) throw new Error('usage: desktop_history_runs.test.mjs <tamsu> <fakes folder>');

const home = mkdtempSync(join(tmpdir(), 'tamsu-e2e-history-'));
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


// Runs `script` in the page and answers what it returns.
const inPageSync = (script, args = []) =>
  webdriver('POST', `/session/${session}/execute/sync`, { script, args });

/** Moves the page's router to `path`, as a link would. */
const go = (path) =>
  inPageSync(
    'window.history.pushState(null, "", arguments[0]); window.dispatchEvent(new PopStateEvent("popstate"));',
    [path],
  );

/** Clicks the first element of `selector` whose text contains `text`; true when there was one. */
const click = (selector, text = '') =>
  inPageSync(
    `const found = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
     if (found) found.click();
     return !!found;`,
    [selector, text],
  );

const texts = (selector) =>
  inPageSync('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);', [selector]);

// Blocks of the conversation so far: a turn has ended when a status line follows more blocks.
let blocksSeen = 0;

async function turn(text, calls, sessionId) {
  const key = sessionId ? undefined : 'draft';
  const id = await inPage('return store.getState().sendPrompt(args[0], args[1], args[2]);', [
    `${text}\nCALLS: ${JSON.stringify(calls)}`,
    sessionId,
    key,
  ]);
  let state;
  await until(async () => {
    state = await inPage(`
      const state = store.getState();
      for (const asked of state.permissions) await state.replyPermission(asked.requestId, 'once');
      return { workspace: state.workspace, running: !!state.runningSessions[args[0]],
               last: state.threads[args[0]]?.blocks.at(-1)?.kind ?? null,
               count: state.threads[args[0]]?.blocks.length ?? 0 };`, [id]);
    return !state.running && state.last === 'status-line' && state.count > blocksSeen;
  }, `the turn "${text}" to end`, 120000).catch((error) => {
    throw new Error(`${error.message}\n${JSON.stringify(state)}\n${readLog().slice(-3000)}`);
  });
  blocksSeen = state.count;
  return { id, workspace: state.workspace };
}

test('a file written twice and run shows its history, its run and its log', async () => {
  const first = await turn('Write the fit.', [
    { name: 'write', args: { filePath: 'fit.py', content: 'print("fit v1")\n' } },
  ]);
  const { id, workspace } = first;
  assert.match(String(id), /^ses/, `no session was created:\n${readLog()}`);
  await turn(
    'Improve the fit.',
    [
      {
        name: 'write',
        args: {
          filePath: 'fit.py',
          content: 'open("out.csv", "w").write("x\\n1\\n")\nprint("fit v2")\n',
        },
      },
    ],
    id,
  );
  await turn(
    'Run the fit.',
    [{ name: 'bash', args: { command: 'python3 fit.py', description: 'Run the fit' } }],
    id,
  );
  assert.equal(readFileSync(join(workspace, 'out.csv'), 'utf8'), 'x\n1\n');

  // Both writes are versions of the file, by the tool and the model that wrote them.
  let history = [];
  await until(async () => {
    history = await invoke('artifact_history_cmd', { workspace, path: 'fit.py' });
    return history.length === 2;
  }, `two provenance records\n${readLog().slice(-2000)}`, 60000);
  assert.deepEqual(
    history.map((record) => [record.version, record.tool, record.model]),
    [
      [1, 'write', 'tamsu/tamsu'],
      [2, 'write', 'tamsu/tamsu'],
    ],
  );
  let runs;
  await until(async () => {
    runs = await invoke('query_runs_cmd', { query: { sessionId: id, limit: 50 } });
    return runs.rows.length > 0;
  }, `the run record\n${readLog().slice(-2000)}`, 60000);
  assert.equal(runs.rows[0].command, 'python3 fit.py');

  // The history panel of the file, from the files view.
  await go('/files');
  const folder = workspace.split('/').at(-1);
  for (const name of [workspace.split('/').at(-2), folder, 'fit.py'])
    await until(() => click('.files-view__entry', name), `the entry ${name}`);
  await until(() => click('button[aria-label="History"]'), 'the history button');
  await until(
    async () => (await texts('.history-panel__chip--version')).join(' ') === 'v2 v1',
    'versions 2 and 1',
  );
  assert.deepEqual(await texts('.history-panel__tool'), ['write', 'write']);
  const chips = await texts('.history-panel__version[data-open] .history-panel__chip');
  assert.ok(chips.includes('tamsu/tamsu'), chips.join(' | '));
  assert.ok(chips.some((chip) => /^py \d/.test(chip)), `no environment among ${chips.join(' | ')}`);
  await until(() => click('.history-panel__version[data-open] button', 'Reproduce'), 'Reproduce');
  await until(
    async () =>
      (await inPageSync('return location.pathname;')) === `/live/${id}` &&
      String(
        await inPageSync('return document.querySelector(".composer__input")?.value ?? "";'),
      ).startsWith('Reproduce `fit.py` (provenance v2).'),
    'the reproduce prompt in the draft',
  );

  // The runs view lists the run and opens its log.
  await go('/runs');
  await until(
    async () => (await texts('.runs-list__command')).includes('python3 fit.py'),
    'the run in the runs view',
  );
  await until(() => click('.runs-list__run[data-open] button', 'Log'), 'the log button');
  await until(
    async () => (await texts('.runs-list__log pre')).some((text) => text.includes('fit v2')),
    `the run's log`,
  );

  // The settings change the theme and the zoom at once.
  await go('/settings/appearance');
  await until(() => click('.settings-segments button', 'Dark'), 'the dark theme button');
  await until(
    async () => (await inPageSync('return document.documentElement.dataset.theme;')) === 'dark',
    'the dark theme',
  );
  await until(() => click('button[aria-label="Zoom in"]'), 'the zoom button');
  await until(
    async () => (await texts('.settings-stepper__value')).includes('110%'),
    'the zoom at 110%',
  );
});
