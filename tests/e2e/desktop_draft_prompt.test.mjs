// A prompt sent from a draft in the real desktop window: the session store asks the back end for a
// new dated workspace, reconnects to the agent server the application runs there and creates the
// session in that folder; the agent's write becomes a provenance record of the back end. A scripted
// model stands in for the provider.
// Usage: node desktop_draft_prompt.test.mjs <tamsu executable> [screenshot folder]   (under xvfb-run)
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dataFolder, openDesktopWindow, signIn, startScriptedModel, until, useScriptedModel } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_draft_prompt.test.mjs <tamsu> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-e2e-draft-'));
const logFile = join(dataFolder(home), 'debug.log');
let window;
let model;
let conversation;

const readLog = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');

const inPage = (body, args) => window.inPage(body, args);

const invoke = (name, args) =>
  inPage('return window.__TAMSU__.invoke(args[0], args[1]);', [name, args]);

before(async () => {
  model = await startScriptedModel();
  useScriptedModel(home, model.port);
  // Signed in, the hosted models of the maker's service are the scripted model too.
  signIn(home);
  window = await openDesktopWindow({ executable, home, serviceUrl: model.url });
  await window.request('POST', '/timeouts', { script: 120000 });
  await until(
    async () =>
      (await window.execute('return document.readyState === "complete" && !!window.__tamsuSessionStore;')) ===
      true,
    'the front end',
  );
  await until(() => /^\d+ connect OK$/m.test(readLog()), 'the page to connect', 120000);
});

after(async () => {
  await window?.close();
  model?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a prompt in a draft runs a whole turn whose written file is recorded', async () => {
  const calls = [{ name: 'write', args: { filePath: 'results.csv', content: 'a,b\n1,2\n' } }];
  const id = await inPage('return store.getState().sendPrompt(args[0], undefined, "draft");', [
    `Save the results.\nCALLS: ${JSON.stringify(calls)}`,
  ]);
  assert.match(String(id), /^ses/, `no session was created:\n${readLog()}`);
  conversation = id;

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
  // And the workspace's private snapshot history holds it. The snapshot after the turn is not
  // awaited either: an earlier one may be all there is for a moment.
  const git = (...args) =>
    execFileSync('git', ['-C', workspace, ...args], { encoding: 'utf8', timeout: 10000, stdio: ['ignore', 'pipe', 'pipe'] });
  let snapshotted = null;
  await until(() => {
    const refs = git('for-each-ref', '--format=%(refname)', 'refs/veyra/snapshots').trim();
    if (refs === '') return false;
    try {
      snapshotted = git('show', `${refs.split('\n')[0]}:results.csv`);
      return true;
    } catch {
      return false;
    }
  }, 'the snapshot holding the written file', 60000);
  assert.equal(snapshotted, 'a,b\n1,2\n');
});

test('a file the agent presents is drawn inline in its turn', async () => {
  const figure = '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="60"><rect width="120" height="60" fill="#2a78d6"/></svg>';
  await window.execute(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [
    `/live/${conversation}`,
  ]);
  // One turn's calls run side by side, so the file is written a turn before it is shown.
  const ended = (blocks) => blocks.filter((block) => block.kind === 'status-line').length;
  const turn = async (words, calls, what) => {
    const read = () =>
      inPage(`
        const state = store.getState();
        for (const asked of state.permissions) await state.replyPermission(asked.requestId, 'once');
        return state.runningSessions[args[0]] ? [] : state.threads[args[0]]?.blocks ?? [];`, [conversation]);
    const before = ended(await read());
    await inPage('return store.getState().sendPrompt(args[0], args[1]);', [`${words}\nCALLS: ${JSON.stringify(calls)}`, conversation]);
    let blocks = [];
    await until(async () => {
      blocks = await read();
      return blocks.at(-1)?.kind === 'status-line' && ended(blocks) > before;
    }, what, 120000);
    return blocks;
  };
  await turn('Plot the growth.', [{ name: 'write', args: { filePath: 'growth.svg', content: figure } }], 'the turn that writes the figure');
  const blocks = await turn(
    'Show me the plot.',
    [{ name: 'present_artifact', args: { path: 'growth.svg', display: 'inline', title: 'Growth curve' } }],
    'the turn that presents it',
  );
  const call = blocks.findLast((block) => block.kind === 'tool-call' && block.tool === 'present_artifact');
  assert.equal(call?.status, 'success', JSON.stringify(call));
  const shown = blocks.find((block) => block.kind === 'artifact' && block.presentation?.mode === 'inline');
  assert.equal(shown?.path, 'growth.svg');
  await until(
    async () => (await window.textOf('.conversation-thread .inline-artifact'))?.includes('Growth curve'),
    'the inline file in the conversation',
    60000,
  );
  if (pictures) await window.screenshot(join(pictures, 'conversation-present-artifact.png'));
});

test('in a conversation scaled by a larger text size, the find bar marks the words where they are drawn', async () => {
  assert.ok(conversation, 'the first test made the conversation');
  // The text size scales the conversation's column with CSS zoom.
  await window.reload(
    `localStorage.setItem("ruvo.contentFontSize", "18");
     localStorage.setItem("ruvo.onboarding.tour.v1", "1")`,
  );
  await until(() => inPage("return store.getState().status === 'ready';"), 'the page to connect', 120000);
  await window.execute(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [
    `/live/${conversation}`,
  ]);
  await until(() => window.exists('[data-agent-message]'), 'the answer');
  await window.execute(
    'document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "f", ctrlKey: true, bubbles: true }));',
  );
  await until(() => window.exists('.find-bar input'), 'the find bar');
  await window.typeInto('.find-bar input', 'written');
  await until(() => window.exists('.vyd-find-hit-current'), 'the marked word');
  const marked = await window.execute(
    `const mark = document.querySelector('.vyd-find-hit-current').getBoundingClientRect();
     const under = document.elementFromPoint(mark.x + mark.width / 2, mark.y + mark.height / 2);
     return { zoom: getComputedStyle(document.querySelector('.conversation-pane__column')).zoom,
              under: under?.closest('[data-agent-message]')?.textContent ?? under?.outerHTML.slice(0, 200) ?? null };`,
  );
  assert.notEqual(Number(marked.zoom), 1);
  assert.match(String(marked.under), /The file is written/, 'the mark lies over the answer that holds the word');
});
