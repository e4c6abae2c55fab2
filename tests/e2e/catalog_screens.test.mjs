// The skills, agents and notebooks screens in the real desktop window, driven through
// WebKitWebDriver, on the real agent server and the real back end: a skill installed, edited and
// saved to its file; the runtime's agents; a notebook created beside one of the same name.
// Usage: node catalog_screens.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dataFolder, openDesktopWindow, signIn, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: catalog_screens.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-catalog-'));
const SKILL = '---\nname: plate-reader\ndescription: Reads plate-reader exports into tidy tables.\n---\n\nRead the export.\n';
let desktop;
let workspace;

const execute = (script, args) => desktop.execute(script, args);
const invoke = (name, args) => desktop.invoke(name, args);
const exists = (css) => desktop.exists(css);
const byLabel = (label) => `[aria-label="${label}"]`;
const texts = (css) => execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);', [css]);
/** Clicks the button whose text is exactly `text`, within `scope`. */
const clickText = (text, scope = 'body') =>
  execute(
    `const found = [...document.querySelectorAll(arguments[1] + ' button, ' + arguments[1] + ' [role="menuitem"]')]
       .find((e) => e.textContent.trim() === arguments[0] && !e.disabled);
     if (!found) return false;
     found.click();
     return true;`,
    [text, scope],
  );
const debugLog = () => {
  const file = join(dataFolder(home), 'debug.log');
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
};
const connected = () => /^\d+ connect OK$/m.test(debugLog());

/** Follows a sidebar link, on the sidebar tab that holds it. */
async function goTo(tab, href) {
  await execute('document.querySelector(arguments[0])?.click();', [`[role="tab"][aria-label="${tab}"]`]);
  await until(() => exists(`a[href="${href}"]`), `the ${href} entry`);
  await desktop.click(`a[href="${href}"]`);
}

async function screenshots(name, ready) {
  if (pictures) await desktop.screenshots(pictures, name, ready);
}

before(async () => {
  signIn(home);
  desktop = await openDesktopWindow({ executable, home });
  await desktop.request('POST', '/timeouts', { script: 120000 });
  await until(() => desktop.pageReady(), 'the front end');
  await desktop.skipTour();
  await desktop.setSize(1440, 900);
  // The agent server installs its plugin package from the registry at its first start.
  await until(connected, 'the page to connect to the agent server', 300000).catch((error) => {
    throw new Error(`${error.message}\n${debugLog().split('\n').slice(-30).join('\n')}`);
  });
  workspace = (await invoke('workspace_path', {})).value;
  mkdirSync(workspace, { recursive: true });
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('the skills screen installs a pasted skill, and edits and saves its file', async () => {
  await goTo('Work', '/skills');
  await until(() => exists(byLabel('Search skills')), 'the skills list', 90000);
  await until(async () => (await texts('.tool-chip')).length > 0, 'the detected tools', 60000);

  await until(() => clickText('Install skill', '.catalog__head'), 'the install control');
  // WebDriver types a line break as the Enter key.
  await desktop.typeInto('.skill-install textarea', SKILL.replaceAll('\n', '\uE007'));
  await until(() => clickText('Install skill', '.skill-install'), 'the install button');
  const file = join(dataFolder(home), 'runtime/xdg-config/opencode/skills/user/plate-reader/SKILL.md');
  await until(() => existsSync(file), 'the installed skill file', 60000);
  // The pasted text is installed trimmed.
  assert.equal(readFileSync(file, 'utf8'), SKILL.trim());
  // The runtime restarts with the skill and the list shows it as the user's own.
  const row = `button${byLabel('Open plate-reader')}`;
  await until(() => exists(row), 'the installed skill in the list', 120000);
  assert.match(await desktop.textOf(row), /user/);
  await screenshots('real-skills-screen', () => until(() => exists(row), 'the skill after a reload', 120000));

  await until(() => exists(row), 'the skill after the pictures', 120000);
  await desktop.click(row);
  const contents = `textarea${byLabel('Skill contents')}`;
  await until(() => exists(contents), 'the skill file in its dialog', 120000);
  assert.equal(await exists('.skill-dialog__badge'), false, 'a user skill is editable');
  await desktop.typeInto(contents, 'Report the blank wells.\uE007');
  if (pictures) await desktop.screenshot(join(pictures, 'real-skill-dialog.png'));
  await until(() => clickText('Save changes', '[role="dialog"]'), 'the save button');
  await until(async () => !(await exists(contents)), 'the dialog to close after saving', 120000);
  assert.match(readFileSync(file, 'utf8'), /Report the blank wells\.\n/);
  assert.match(readFileSync(file, 'utf8'), /^---\nname: plate-reader\n/);
});

test('the agents screen lists the runtime\u2019s agents and shows what their tools may do', async () => {
  await goTo('Work', '/agents');
  const build = `button${byLabel('View details for build')}`;
  await until(() => exists(build), 'the agents list', 120000);
  const names = await texts('.catalog__rows .catalog__title');
  for (const name of ['build', 'plan']) assert.ok(names.includes(name), `${name} is listed: ${names}`);
  assert.deepEqual([...names].sort((a, b) => a.localeCompare(b)), names, 'sorted by name');
  await screenshots('real-agents-screen', () => until(() => exists(build), 'the agents after a reload', 120000));

  // The pictures end with a reload: the list comes again.
  const plan = `button${byLabel('View details for plan')}`;
  await until(() => exists(plan), 'the agents after the pictures', 120000);
  await desktop.click(plan);
  await until(() => exists('.agent-details__tool'), 'the tool cards of plan', 120000);
  const chips = await texts('.agent-details__chip');
  assert.ok(chips.length > 0);
  if (pictures) await desktop.screenshot(join(pictures, 'real-agent-details.png'));
  await until(() => clickText('Close', '.dialog__actions'), 'the close button');
  await until(async () => !(await exists('.agent-details__tool')), 'the details to close');
});

test('the notebooks screen lists notebooks and creates one under a free name', async () => {
  workspace = (await invoke('workspace_path', {})).value;
  writeFileSync(
    join(workspace, 'notebook.ipynb'),
    JSON.stringify({ cells: [], metadata: {}, nbformat: 4, nbformat_minor: 5 }),
  );
  await goTo('Spaces', '/notebooks');
  await until(async () => (await texts('.catalog__rows .catalog__title')).includes('notebook.ipynb'), 'the list', 60000);
  await screenshots('real-notebooks-screen', () =>
    until(async () => (await texts('.catalog__rows .catalog__title')).length > 0, 'the list after a reload', 60000),
  );

  await until(() => exists('.catalog__head .button--primary'), 'the list after the pictures', 60000);
  await desktop.click('.catalog__head .button--primary');
  await until(() => clickText('Python notebook', '[role="menu"]'), 'the new notebook menu');
  const created = join(workspace, 'notebook-1.ipynb');
  // The file is made first and its first cell written next.
  const document = await until(
    () => existsSync(created) && JSON.parse(readFileSync(created, 'utf8')),
    'the new notebook file with its cell',
    30000,
  );
  assert.equal(document.cells.length, 1);
  assert.equal(document.cells[0].cell_type, 'code');
  // The editor shows the file the back end named, not the one that was already there.
  await until(() => exists('.notebook__path'), 'the notebook editor', 120000);
  assert.match(await desktop.textOf('.notebook__path'), /notebook-1\.ipynb/);
  if (pictures) await desktop.screenshot(join(pictures, 'real-notebook-created.png'));
});
