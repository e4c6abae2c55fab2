// The real desktop window beside other clients of its agent server: a prompt posted through the
// gateway, as the web client or a phone posts it, shows in the open conversation as its own turn
// while it runs, and the conversation reads the same after a reload; the status bar's Ports item,
// clicked, lists the agent server's port with its process. A scripted model stands in for the
// provider.
// Usage: node desktop_other_clients.test.mjs <tamsu executable>   (under xvfb-run)
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dataFolder, openDesktopWindow, signIn, startScriptedModel, until, useScriptedModel } from './desktop_session.mjs';

const [executable] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_other_clients.test.mjs <tamsu>');

const home = mkdtempSync(join(tmpdir(), 'tamsu-e2e-clients-'));
const logFile = join(dataFolder(home), 'debug.log');
let window;
let model;

const readLog = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');
const inPage = (body, args) => window.inPage(body, args);
const invoke = (name, args) => inPage('return window.__TAMSU__.invoke(args[0], args[1]);', [name, args]);

/** The conversation as the window draws it: who said what, in order. */
const shownTurns = () =>
  window.execute(
    `return [...document.querySelectorAll('.user-message__bubble, [data-agent-message]')].map((element) =>
       (element.matches('[data-agent-message]') ? 'agent: ' : 'user: ') + element.textContent.trim());`,
  );

async function showConversation(id) {
  await window.execute(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [
    `/live/${id}`,
  ]);
}

/** Waits until no turn of `id` runs and its answer is in the store. */
async function turnEnded(id) {
  await until(
    () =>
      inPage(
        `const state = store.getState();
         return !state.runningSessions[args[0]] &&
           state.threads[args[0]]?.blocks.some((block) => block.kind === 'agent');`,
        [id],
      ),
    'the turn to end',
    120000,
  ).catch((error) => {
    throw new Error(`${error.message}\n${readLog().slice(-3000)}`);
  });
}

before(async () => {
  model = await startScriptedModel();
  useScriptedModel(home, model.port);
  signIn(home);
  window = await openDesktopWindow({ executable, home, serviceUrl: model.url });
  await window.request('POST', '/timeouts', { script: 120000 });
  await until(() => window.pageReady(), 'the front end');
  await window.skipTour();
  await window.setSize(1440, 900);
  await until(() => /^\d+ connect OK$/m.test(readLog()), 'the page to connect', 120000);
});

after(async () => {
  await window?.close();
  model?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a prompt another client posts shows in the open conversation as its own turn, as after a reload', async () => {
  const id = await inPage('return store.getState().sendPrompt(args[0], undefined, "draft");', [
    'A question from the desktop',
  ]);
  assert.match(String(id), /^ses/, `no session was created:\n${readLog().slice(-3000)}`);
  await turnEnded(id);
  await showConversation(id);
  await until(async () => (await shownTurns()).length === 2, 'the first turn on screen');

  const gateway = await invoke('set_gateway_config', { enabled: true, lan: false, mode: 'full' });
  const status = await until(async () => {
    const current = await invoke('gateway_status', {});
    return current.running && current.loopbackUrl && current;
  }, 'the gateway');
  assert.ok(gateway.enabled);
  const posted = await fetch(`${status.loopbackUrl}/v1/sessions/${id}/prompt`, {
    method: 'POST',
    headers: { authorization: `Bearer ${status.token}`, 'content-type': 'application/json' },
    body: JSON.stringify({ text: 'A question from the phone' }),
  });
  assert.ok(posted.ok, `${posted.status} ${await posted.text()}`);

  // Its question shows while its turn runs, not only after a reload.
  await until(
    async () => (await shownTurns()).includes('user: A question from the phone'),
    'the other client’s question in the window',
    15000,
  );
  await turnEnded(id);
  // Each answer with its meta line (time, duration, tokens) once the turn has ended.
  const live = await until(async () => {
    const shown = await shownTurns();
    const finished = shown.filter((turn) => /^agent: The file is written\..*·[\d.]+m?s·/.test(turn));
    return shown.length === 4 && finished.length === 2 && shown;
  }, 'the other client’s answer with its meta line', 30000).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await shownTurns())}`);
  });
  assert.deepEqual(
    live.map((turn) => turn.replace(/(written\.).*$/, '$1')),
    [
      'user: A question from the desktop',
      'agent: The file is written.',
      'user: A question from the phone',
      'agent: The file is written.',
    ],
    'the answer follows its own question',
  );

  await window.reload();
  await until(() => inPage("return store.getState().status === 'ready';"), 'the page to connect', 120000);
  await showConversation(id);
  // The meta lines wait for the model catalogue, which loads beside the history.
  await until(
    async () => JSON.stringify(await shownTurns()) === JSON.stringify(live),
    'the history after the reload',
    60000,
  ).catch(async () => assert.deepEqual(await shownTurns(), live, 'the history reads as the live conversation did'));
});

test("the status bar's Ports item lists the agent server's port and its process", async () => {
  const serverPort = Number(new URL(await inPage('return store.getState().serverUrl;')).port);
  assert.ok(serverPort > 0);
  const rows = () =>
    window.execute(
      `return [...document.querySelectorAll('.status-popover .status-list__row')].map((row) => ({
         port: Number(row.querySelector('.status-list__port')?.textContent),
         command: row.querySelector('.status-list__name')?.textContent ?? '' }));`,
    );
  const trigger = `return [...document.querySelectorAll('footer.status-bar button.status-bar__item')].find(
       (button) => button.querySelector('.lucide-network')) ?? null;`;
  await until(() => window.execute(trigger), 'the Ports item');
  await window.execute(`(() => { ${trigger} })().click();`);
  const listed = await until(async () => {
    const shown = await rows();
    return shown.some((row) => row.port === serverPort) && shown;
  }, "the agent server's port in the list", 60000).catch(async (error) => {
    throw new Error(`${error.message}: ${JSON.stringify(await rows())} ${JSON.stringify(await invoke('listening_ports', {}))}`);
  });
  const server = listed.find((row) => row.port === serverPort);
  assert.match(server.command, /opencode/, JSON.stringify(listed));
});
