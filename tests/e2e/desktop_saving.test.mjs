// Saving by hand in the real desktop window, driven through WebKitWebDriver: a save in the Files
// screen's editor of a project that is not the active one is one version in that project's own
// History; a save into a folder that refuses writes keeps the text, says why and saves on Retry
// once the folder takes writes again; unsaved text comes back after a change of screen; and the
// composer's unsent draft is back after the window is closed and the application started again;
// a line typed into an autosaving editor pane just before the window closes is saved.
// Usage: node desktop_saving.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_saving.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-saving-'));
let desktop;
let mine;
let active;
// A folder that takes no new file, as a read-only mount: root writes past modes, so it is marked
// immutable then.
const refuseWrites = (folder, refuse) =>
  process.getuid() === 0
    ? execFileSync('chattr', [refuse ? '+i' : '-i', folder])
    : chmodSync(folder, refuse ? 0o555 : 0o755);

const execute = (script, args = []) => desktop.execute(script, args);

const invoke = (name, args) => desktop.call(name, args);

const go = (path) => desktop.go(path);

const click = (selector, text) => desktop.clickText(selector, text);
const texts = (selector) => desktop.texts(selector);

// The editor draws its lines with no-break spaces.
const editorText = async () => (await texts('.file-preview .view-lines')).join('\n').replace(/\u00a0/g, ' ');

/** Opens a file of the Files screen by the folders down to it, from wherever the screen stands. */
async function openInFiles(names) {
  await go('/files');
  for (let step = 0; step < names.length; step += 1) {
    await until(async () => {
      for (let later = names.length - 1; later >= step; later -= 1) {
        if (await click('.files-view__entry', names[later])) {
          step = later;
          return true;
        }
      }
      return false;
    }, `the entry ${names[step]}`);
  }
}

const EDITOR_INPUT = '.file-preview .monaco-editor textarea';

/** Types a line at the end of the open editor (WebDriver's U+E009 is Control, U+E010 End). */
async function typeLineAtEnd(text) {
  await until(() => execute('return !!document.querySelector(arguments[0]);', [EDITOR_INPUT]), 'the editor');
  await execute('document.querySelector(arguments[0]).focus();', [EDITOR_INPUT]);
  await desktop.chord('\uE009', '\uE010');
  await desktop.typeInto(EDITOR_INPUT, `\uE007${text}`);
  await until(async () => (await editorText()).includes(text), `"${text}" in the editor`);
}

async function openWindow() {
  desktop = await openDesktopWindow({ executable, home });
  await until(() => desktop.pageReady(), 'the front end', 60000);
  await desktop.setSize(1440, 900);
}

before(async () => {
  signIn(home);
  await openWindow();
  await desktop.skipTour();
  mine = (await invoke('create_project', { name: 'Kinetics' })).path;
  active = (await invoke('create_project', { name: 'Other' })).path;
  await invoke('set_workspace', { path: active });
  writeFileSync(join(mine, 'fit.py'), 'k = 1\n');
});

after(async () => {
  if (mine) refuseWrites(mine, false);
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const fileOnDisk = () => readFileSync(join(mine, 'fit.py'), 'utf8');

test("a save in another project's file is one version in that project's History", async () => {
  await openInFiles(['projects', basename(mine), 'fit.py']);
  await until(() => click('.file-preview button[aria-label="Edit"]'), 'the edit button');
  await typeLineAtEnd('# fitted by hand');
  await until(() => click('.file-preview button', 'Save'), 'the save button');
  await until(() => fileOnDisk().includes('# fitted by hand'), 'the saved file');
  // The version is recorded after the write, with the environment it was made in.
  await until(
    async () => (await invoke('artifact_history_cmd', { workspace: mine, path: 'fit.py' })).length === 1,
    'the recorded version',
  );
  await until(() => click('.file-preview button[aria-label="History"]'), 'the history button');
  await until(async () => (await texts('.history-panel__chip--version')).join(' ') === 'v1', 'one version');
  assert.deepEqual(await texts('.history-panel__tool'), ['manual-edit']);
  assert.equal(existsSync(join(active, '.veyra/provenance.jsonl')), false, 'nothing in the active project');
  await click('.file-preview button[aria-label="History"]');
});

test('a failed save keeps the text and the reason, and Retry saves once the folder takes writes', async () => {
  await until(() => click('.file-preview button[aria-label="Edit"]'), 'the edit button');
  await typeLineAtEnd('# second pass');
  refuseWrites(mine, true);
  try {
    await until(() => click('.file-preview button', 'Save'), 'the save button');
    await until(async () => (await texts('.file-preview__save-failure')).length === 1, 'the failure');
    const [failure] = await texts('.file-preview__save-failure');
    assert.match(failure, /^Not saved: .*ermi/, failure);
    assert.ok((await editorText()).includes('# second pass'), 'the typed text stays in the editor');
    if (pictures) await desktop.screenshot(join(pictures, 'desktop-save-failed-light-1440x900.png'));
  } finally {
    refuseWrites(mine, false);
  }
  await click('.file-preview__save-failure button', 'Retry');
  await until(() => fileOnDisk().includes('# second pass'), 'the file saved on Retry');
  await until(async () => (await texts('.file-preview__save-failure')).length === 0, 'the failure gone');
});

test('unsaved text in the Files screen comes back after a change of screen', async () => {
  await until(() => click('.file-preview button[aria-label="Edit"]'), 'the edit button');
  await typeLineAtEnd('# not saved yet');
  await go('/runs');
  await until(() => execute('return !document.querySelector(".file-preview");'), 'the Files screen gone');
  await openInFiles(['projects', basename(mine), 'fit.py']);
  await until(async () => (await editorText()).includes('# not saved yet'), 'the unsaved text back');
  assert.ok(!fileOnDisk().includes('# not saved yet'));
  await click('.file-preview button', 'Discard');
});

test("the composer's unsent draft is back after the window is closed and the application started again", async () => {
  await go('/');
  await until(() => execute('return !!document.querySelector("textarea.composer__input");'), 'the composer');
  await desktop.typeInto('textarea.composer__input', 'Fit the Michaelis constant');
  await until(
    async () => (await execute('return document.querySelector("textarea.composer__input").value;')) === 'Fit the Michaelis constant',
    'the typed draft',
  );
  await desktop.close();
  desktop = null;
  await openWindow();
  await until(
    async () =>
      (await execute('return document.querySelector("textarea.composer__input")?.value ?? null;')) ===
      'Fit the Michaelis constant',
    'the draft after the restart',
    60000,
  );
});

test('a line typed into an editor pane 100 ms before the window closes is there after the restart', async () => {
  const workspace = await invoke('workspace_path', {});
  writeFileSync(join(workspace, 'rates.py'), 'k_on = 1.2\n');
  const tree = { kind: 'leaf', id: 'p1', sessionId: null, content: { kind: 'editor', path: 'rates.py', root: 'workspace' } };
  await desktop.setLayout({
    groups: [{ id: 'g1', name: '', tree, focusedLeafId: 'p1', zoomedLeafId: null }],
    activeGroupId: 'g1',
  });
  await go('/');
  await until(async () => (await editorText()).includes('k_on = 1.2'), 'the file in its editor pane', 60000);
  await typeLineAtEnd('k_off = 0.03');
  // The user closes the window well before the autosave's 600 ms, as the window's own close does.
  await new Promise((resolve) => setTimeout(resolve, 100));
  // The window may go before the driver hears back from it.
  await execute(`window.__TAMSU__.invoke('plugin:window|close', {}); return true;`).catch(() => undefined);
  await desktop.close();
  desktop = null;
  assert.match(readFileSync(join(workspace, 'rates.py'), 'utf8'), /^k_on = 1\.2\n+k_off = 0\.03\n?$/);
  await openWindow();
  await until(async () => (await editorText()).includes('k_off = 0.03'), 'the line in its pane after the restart', 60000);
});
