// In the real desktop window, after agent turns that write a file twice and run it: the file's
// history lists both versions with their tool, model and environment, opens a lockfile and drafts a
// reproduce prompt; the runs view finds the run and opens its log; a new default model chosen in
// the settings is the model of the next turn. A scripted model stands in for the maker's hosted
// models; like some real providers, it numbers its tool calls afresh in every answer.
// Usage: node desktop_history_runs.test.mjs <tamsu executable> <fakes folder> [screenshot folder]
//        (under xvfb-run)
import { existsSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dataFolder, openDesktopWindow, signIn, startScriptedModel, until, useScriptedModel } from './desktop_session.mjs';

const [executable, fakes, pictures] = process.argv.slice(2);
if (!executable || !fakes) throw new Error('usage: desktop_history_runs.test.mjs <tamsu> <fakes folder>');

const HOSTED = ['scripted-medium', 'scripted-large'];
const home = mkdtempSync(join(tmpdir(), 'tamsu-e2e-history-'));
const logFile = join(dataFolder(home), 'debug.log');
const modelLog = join(home, 'model-requests.jsonl');
let desktop;
let model;

const readLog = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');

const inPage = (body, args) => desktop.inPage(body, args);

const invoke = (name, args) => desktop.call(name, args);

const execute = (script, args = []) => desktop.execute(script, args);

const go = (path) => desktop.go(path);

const click = (selector, text) => desktop.clickText(selector, text);
const texts = (selector) => desktop.texts(selector);

/** The model each chat request named, in order. */
const requestedModels = () =>
  existsSync(modelLog)
    ? readFileSync(modelLog, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line))
    : [];

before(async () => {
  // The agent's profile names the scripted model as the user's own provider; signed in, the
  // application adds the maker's hosted models (the scripted model's list) when it starts the server.
  model = await startScriptedModel({ TAMSU_SCRIPTED_MODELS: HOSTED.join(','), TAMSU_SCRIPTED_MODEL_LOG: modelLog });
  useScriptedModel(home, model.port);
  signIn(home);
  desktop = await openDesktopWindow({ executable, home, serviceUrl: model.url });
  await desktop.request('POST', '/timeouts', { script: 120000 });
  await until(() => execute('return document.readyState === "complete" && !!window.__tamsuSessionStore;'), 'the front end', 60000);
  await desktop.skipTour();
  await until(
    () => execute('return window.__tamsuSessionStore.getState().status === "ready";'),
    `the page to connect\n${readLog().slice(-2000)}`,
    240000,
  );
});

after(async () => {
  await desktop?.close();
  model?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

// Blocks of each conversation so far: a turn has ended when a status line follows more blocks.
const blocksSeen = new Map();

async function turn(text, calls, sessionId) {
  const key = sessionId ? undefined : 'draft';
  const id = await inPage('return store.getState().sendPrompt(args[0], args[1], args[2]);', [
    `${text}\nCALLS: ${JSON.stringify(calls)}`,
    sessionId,
    key,
  ]);
  let state;
  await until(
    async () => {
      state = await inPage(
        `
      const state = store.getState();
      for (const asked of state.permissions) await state.replyPermission(asked.requestId, 'once');
      return { workspace: state.workspace, running: !!state.runningSessions[args[0]],
               last: state.threads[args[0]]?.blocks.at(-1)?.kind ?? null,
               count: state.threads[args[0]]?.blocks.length ?? 0 };`,
        [id],
      );
      return !state.running && state.last === 'status-line' && state.count > (blocksSeen.get(id) ?? 0);
    },
    `the turn "${text}" to end`,
    120000,
  ).catch((error) => {
    throw new Error(`${error.message}\n${JSON.stringify(state)}\n${readLog().slice(-3000)}`);
  });
  blocksSeen.set(id, state.count);
  return { id, workspace: state.workspace };
}

async function screenshots(name, ready) {
  if (!pictures) return;
  await desktop.screenshots(pictures, name, async () => {
    await until(ready, `${name} after a reload`, 60000);
    await desktop.settled();
  });
}

test('a file written twice and run shows its history, its run and its log; a new default model runs the next turn', async () => {
  const { id, workspace } = await turn('Write the fit.', [
    { name: 'write', args: { filePath: 'fit.py', content: 'print("fit v1")\n' } },
  ]);
  assert.match(String(id), /^ses/, `no session was created:\n${readLog()}`);
  await turn(
    'Improve the fit.',
    [
      {
        name: 'write',
        args: { filePath: 'fit.py', content: 'open("out.csv", "w").write("x\\n1\\n")\nprint("fit v2")\n' },
      },
    ],
    id,
  );
  await turn('Run the fit.', [{ name: 'bash', args: { command: 'python3 fit.py', description: 'Run the fit' } }], id);
  assert.equal(readFileSync(join(workspace, 'out.csv'), 'utf8'), 'x\n1\n');

  // Both writes are versions of the file, by the tool and the model that wrote them.
  let history = [];
  await until(
    async () => {
      history = await invoke('artifact_history_cmd', { workspace, path: 'fit.py' });
      return history.length === 2;
    },
    `two provenance records\n${readLog().slice(-2000)}`,
    60000,
  ).catch((error) => {
    throw new Error(`${error.message}\nrecorded: ${JSON.stringify(history)}`);
  });
  const defaultKey = `tamsu/${HOSTED[0]}`;
  assert.deepEqual(
    history.map((record) => [record.version, record.tool, record.model]),
    [
      [1, 'write', defaultKey],
      [2, 'write', defaultKey],
    ],
  );
  assert.ok(history.every((record) => record.env?.python), JSON.stringify(history));
  // The file as it is now is version 2, not version 1.
  assert.equal(await invoke('artifact_compare_cmd', { workspace, path: 'fit.py', version: 1 }), false);
  assert.equal(await invoke('artifact_compare_cmd', { workspace, path: 'fit.py', version: 2 }), true);
  let runs;
  await until(async () => {
    runs = await invoke('query_runs_cmd', { query: { sessionId: id, limit: 50 } });
    return runs.rows.length > 0;
  }, `the run record\n${readLog().slice(-2000)}`, 60000);
  assert.equal(runs.rows[0].command, 'python3 fit.py');

  // The history panel of the file, from the files view.
  await go('/files');
  const parts = workspace.split('/');
  for (const name of [parts.at(-2), parts.at(-1), 'fit.py'])
    await until(() => click('.files-view__entry', name), `the entry ${name}`);
  await until(() => click('button[aria-label="History"]'), 'the history button');
  await until(async () => (await texts('.history-panel__chip--version')).join(' ') === 'v2 v1', 'versions 2 and 1');
  assert.deepEqual(await texts('.history-panel__tool'), ['write', 'write']);
  const chips = await texts('.history-panel__version[data-open] .history-panel__chip');
  assert.ok(chips.includes(defaultKey), chips.join(' | '));
  assert.ok(
    chips.some((chip) => /^py \d/.test(chip)),
    `no environment among ${chips.join(' | ')}`,
  );
  // The environment's lockfile opens from its package count.
  await until(() => click('.history-panel__version[data-open] button', 'package'), 'the lockfile button');
  await until(
    async () => (await texts('.history-panel__version[data-open] pre')).some((text) => text.trim() !== ''),
    'the lockfile',
  );
  // Each picture reloads the page, which closes the panel: it is opened again.
  const historyShown = async () => {
    if (!(await execute('return !!document.querySelector(".history-panel");'))) {
      for (const name of [parts.at(-2), parts.at(-1), 'fit.py']) await click('.files-view__entry', name);
      await click('button[aria-label="History"]');
    }
    return (await texts('.history-panel__chip--version')).length === 2;
  };
  await screenshots('window-history', historyShown);
  await until(historyShown, 'the history panel');
  await until(() => click('.history-panel__version[data-open] button', 'Reproduce'), 'Reproduce');
  await until(
    async () =>
      (await execute('return location.pathname;')) === `/live/${id}` &&
      String(await execute('return document.querySelector(".composer__input")?.value ?? "";')).startsWith(
        'Reproduce `fit.py` (provenance v2).',
      ),
    'the reproduce prompt in the draft',
  );

  // The runs view finds the run by its command and opens its log.
  await go('/runs');
  await until(async () => (await texts('.runs-list__command')).includes('python3 fit.py'), 'the run in the runs view');
  await desktop.typeInto('.runs-list__search input', 'fit.py');
  await until(async () => (await texts('.runs-list__command')).join() === 'python3 fit.py', 'the filtered run');
  // The search answers after a pause and redraws the list, which closes an open run: open it and
  // its log until the log stays.
  await until(async () => {
    if (await desktop.exists('.runs-list__log'))
      return (await texts('.runs-list__log pre')).some((text) => text.includes('fit v2'));
    if (await desktop.exists('.runs-list__run[data-open]')) await click('.runs-list__run[data-open] button', 'Log');
    else await click('.runs-list__row', 'python3 fit.py');
    return false;
  }, `the run's log`).catch(async (error) => {
    throw new Error(`${error.message}\nthe open run shows: ${(await texts('.runs-list__run[data-open]')).join(' | ')}`);
  });

  // The appearance settings darken the page and zoom the window itself.
  await go('/settings/appearance');
  const width = await execute('return window.innerWidth;');
  const theme = () => execute('return document.documentElement.getAttribute("data-theme");');
  await until(() => click('.settings-segments button', 'Dark'), 'the dark theme button');
  await until(async () => (await theme()) === 'dark', 'the dark theme');
  await until(() => click('button[aria-label="Zoom in"]'), 'the zoom-in button');
  await until(
    async () =>
      (await texts('.settings-stepper__value')).includes('110%') && (await execute('return window.innerWidth;')) < width,
    'the zoomed window',
  );
  await until(() => click('.settings-stepper button', 'Reset'), 'the zoom reset');
  await until(async () => (await execute('return window.innerWidth;')) === width, 'the window at 100%');
  await until(() => click('.settings-segments button', 'Light'), 'the light theme button');
  await until(async () => (await theme()) === 'light', 'the light theme');

  // A new default model from the settings: the agent server takes it, and the next turn runs on it.
  await go('/settings/models');
  await until(() => click('.settings-block button', 'Change'), 'the model palette');
  const chosen = `tamsu/${HOSTED[1]}`;
  await until(() => click('.model-palette__choose', HOSTED[1]), 'the second hosted model');
  await until(
    async () => (await inPage('return store.getState().defaultModel;')) === chosen,
    `the default model ${chosen}\n${readLog().slice(-2000)}`,
    120000,
  );
  await until(
    () => inPage("const state = store.getState(); return !state.modelSwitching && state.status === 'ready';"),
    'the reconnection',
    120000,
  );
  // A conversation keeps the model it ran on; a new one starts on the new default.
  await inPage('store.getState().startDraft();');
  const asked = requestedModels().length;
  const next = await turn('Write the summary.', [
    { name: 'write', args: { filePath: 'summary.md', content: '# Fit\n' } },
  ]);
  assert.notEqual(next.id, id);
  // The agent's own requests offer tools; a title's request runs on the small model.
  const requests = requestedModels()
    .slice(asked)
    .filter((request) => request.tools?.length);
  assert.ok(requests.length > 0, 'the turn asked no model');
  assert.ok(
    requests.every((request) => request.model === HOSTED[1]),
    JSON.stringify(requests.map((request) => request.model)),
  );
  let summary = [];
  await until(async () => {
    summary = await invoke('artifact_history_cmd', { workspace: next.workspace, path: 'summary.md' });
    return summary.length === 1;
  }, 'the summary version');
  assert.equal(summary[0].model, chosen);
});

test('a turn whose run and version cannot be recorded says so, and the runs view lists them', async () => {
  const { id, workspace } = await turn('Write the rates.', [
    { name: 'write', args: { filePath: 'rates.py', content: 'print("rates")\n' } },
  ]);
  // The records' folder becomes a file: every later record of this workspace is refused.
  const records = join(workspace, '.veyra');
  renameSync(records, `${records}.kept`);
  writeFileSync(records, 'not a folder\n');
  try {
    await turn(
      'Rewrite and run the rates.',
      [
        { name: 'write', args: { filePath: 'rates.py', content: 'print("rates v2")\n' } },
        { name: 'bash', args: { command: 'python3 rates.py', description: 'Run the rates' } },
      ],
      id,
    );
    const unrecorded = async () =>
      (await texts('.status-line[data-tone="error"]')).filter((line) => /not recorded/.test(line));
    await go(`/live/${id}`);
    await until(async () => (await unrecorded()).length === 2, `the turn's lines\n${readLog().slice(-2000)}`);
    const lines = await unrecorded();
    assert.ok(lines.some((line) => line.startsWith('The new version of rates.py was not recorded: ')), lines.join(' | '));
    assert.ok(lines.some((line) => line.startsWith('The run “python3 rates.py” was not recorded: ')), lines.join(' | '));
    if (pictures) await desktop.screenshot(join(pictures, 'window-unrecorded-light-1440x900.png'));
    await go('/runs');
    await until(
      async () => (await texts('.runs-unrecorded li')).some((line) => line.includes('python3 rates.py')),
      'the runs view listing the lost run',
    );
  } finally {
    rmSync(records, { force: true });
    renameSync(`${records}.kept`, records);
  }
});
