// The application shell in the real desktop window against the real back end: home with its
// starters, the guided tour once, the command palette, projects created,
// renamed, pinned and removed from the sidebar (removing asks first).
// Usage: node desktop_shell.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_shell.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-shell-'));
let desktop;

const execute = (script, args) => desktop.execute(script, args);
const invoke = async (name, args = {}) => {
  const answer = await desktop.invoke(name, args);
  if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
  return answer.value;
};
const path = () => execute('return location.pathname;');
const bodyText = () => execute('return document.body.innerText;');

// An element by its role-like selector and visible text, marked so that WebDriver can find it.
async function mark(css, text) {
  return until(
    () =>
      execute(
        `const found = [...document.querySelectorAll(arguments[0])]
           .find((element) => element.textContent.trim().startsWith(arguments[1]));
         if (!found) return false;
         document.querySelectorAll('[data-e2e-target]').forEach((e) => e.removeAttribute('data-e2e-target'));
         found.setAttribute('data-e2e-target', '');
         return true;`,
        [css, text],
      ),
    `${css} "${text}"`,
  ).then(() => desktop.find('[data-e2e-target]'));
}

const clickOn = async (css, text) => desktop.request('POST', `/element/${await mark(css, text)}/click`, {});

// A right-click or a double-click on an element, as the page receives them.
async function mouseOn(css, text, type) {
  await mark(css, text);
  await execute(
    `const target = document.querySelector('[data-e2e-target]');
     const box = target.getBoundingClientRect();
     const at = { bubbles: true, cancelable: true, view: window, clientX: box.x + 8, clientY: box.y + box.height / 2 };
     target.dispatchEvent(new MouseEvent(arguments[0], { ...at, button: arguments[0] === 'contextmenu' ? 2 : 0 }));`,
    [type],
  );
}
const rightClick = (css, text) => mouseOn(css, text, 'contextmenu');
const doubleClick = (css, text) => mouseOn(css, text, 'dblclick');

const chord = (...keys) => desktop.chord(...keys);
// Text typed on the keyboard into whatever has the focus; "\n" is Enter (U+E007).
async function typeKeys(text) {
  const keys = [...text.replaceAll('\n', '\uE007')];
  await desktop.request('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keyboard',
        actions: keys.flatMap((value) => [
          { type: 'keyDown', value },
          { type: 'keyUp', value },
        ]),
      },
    ],
  });
  await desktop.request('DELETE', '/actions');
}
const focusedIs = (css) => execute('return document.activeElement?.matches(arguments[0]) ?? false;', [css]);
const CONTROL = '\uE009';
const ESCAPE = '\uE00C';

const projects = () => invoke('list_projects');
const projectNamed = async (name) => (await projects()).find((project) => project.name === name);

async function screenshots(name, ready) {
  if (pictures) await desktop.screenshots(pictures, name, ready);
}

before(async () => {
  signIn(home);
  desktop = await openDesktopWindow({ executable, home });
  await until(() => desktop.pageReady(), 'the front end');
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('home shows its starters, and the tour runs by itself once', async () => {
  // The agent runtime's first start in a sanitizer build on a busy machine takes a while.
  await until(async () => (await bodyText()).includes('Start with…'), 'the starters', 240000);
  assert.ok(await desktop.exists('[data-tour="starter-example-airway"]'));
  // A fresh profile gets the tour; closing it marks it done, so a reload does not bring it back.
  await until(async () => (await bodyText()).includes('Welcome to Tamsu'), 'the tour', 120000);
  if (pictures) await desktop.screenshot(join(pictures, 'shell-tour-light-1440x900.png'));
  await chord(ESCAPE);
  await until(async () => !(await bodyText()).includes('Welcome to Tamsu'), 'the tour to close');
  assert.equal(await execute('return localStorage.getItem("ruvo.onboarding.tour.v1");'), '1');
  await screenshots('shell-home', () => until(async () => (await bodyText()).includes('Start with…'), 'the starters'));
  // The tour decides whether to start once the page shows the composer, as it does on a reload.
  await desktop.reload();
  await until(
    async () => (await bodyText()).includes('Start with…') && (await desktop.exists('[data-tour="composer-input"]')),
    'the starters after a reload',
  );
  assert.doesNotMatch(await bodyText(), /Welcome to Tamsu/);
});

test('the command palette runs its actions', async () => {
  await chord(CONTROL, 'k');
  await until(() => desktop.exists('[role="option"]'), 'the command palette');
  if (pictures) await desktop.screenshot(join(pictures, 'shell-command-palette-light-1440x900.png'));
  await clickOn('[role="option"]', 'Open settings');
  await until(async () => (await path()).startsWith('/settings'), 'the settings');

  await chord(CONTROL, 'k');
  await clickOn('[role="option"]', 'New session');
  await until(async () => (await path()).startsWith('/live'), 'the conversation screen');
});

test('a project is created, renamed, pinned and removed from the sidebar; removing asks first', async () => {
  await clickOn('button[aria-label="Add project"]', '');
  await clickOn('[role="menuitem"]', 'Start from scratch');
  await until(() => focusedIs('input[aria-label="Project name"]'), 'the name field');
  assert.equal(await execute('return document.activeElement.value;'), 'New project');
  await chord(CONTROL, 'a');
  await typeKeys('  Growth assays \n');
  const created = await until(() => projectNamed('Growth assays'), 'the new project');
  assert.ok(existsSync(created.path), 'the project folder exists');
  await until(async () => (await invoke('workspace_path')) === created.path, 'the workspace to be the new project');

  await doubleClick('.project__button', 'Growth assays');
  await until(() => focusedIs('input[aria-label="Rename"]'), 'the rename field');
  await chord(CONTROL, 'a');
  await typeKeys(' Dose curves \n');
  await until(() => projectNamed('Dose curves'), 'the renamed project');
  await until(async () => (await bodyText()).includes('Dose curves'), 'the new name in the sidebar');

  await rightClick('.project__button', 'Dose curves');
  await clickOn('[role="menuitem"]', 'Pin');
  await until(async () => (await projectNamed('Dose curves'))?.pinned === true, 'the pin');
  await until(() => desktop.exists('.project__pin'), 'the pin in the sidebar');
  await screenshots('shell-sidebar', () => until(() => desktop.exists('.project__pin'), 'the pinned project'));

  await rightClick('.project__button', 'Dose curves');
  await clickOn('[role="menuitem"]', 'Remove');
  await until(() => desktop.exists('[role="alertdialog"][aria-label="Remove Dose curves?"]'), 'the question');
  await chord(ESCAPE);
  await until(async () => !(await desktop.exists('[role="alertdialog"]')), 'the question to go');
  assert.ok(await projectNamed('Dose curves'), 'Escape keeps the project');

  await rightClick('.project__button', 'Dose curves');
  await clickOn('[role="menuitem"]', 'Remove');
  await until(() => desktop.exists('[role="alertdialog"]'), 'the question again');
  if (pictures) await desktop.screenshot(join(pictures, 'shell-confirm-remove-light-1440x900.png'));
  await clickOn('[role="alertdialog"] button', 'Remove');
  await until(async () => !(await projectNamed('Dose curves')), 'the removal');
  assert.ok(existsSync(created.path), 'removing a project leaves its files');
});

test('the Projects screen keeps its search box small, and a click on a project row opens the project', async () => {
  for (const name of ['Kinetics', 'Protocols']) await invoke('create_project', { name });
  const kinetics = await until(() => projectNamed('Kinetics'), 'the projects');
  await execute(`window.history.pushState(null, '', '/projects'); window.dispatchEvent(new PopStateEvent('popstate'));`);
  await until(async () => (await bodyText()).includes('Protocols'), 'the projects listed');
  const searchHeight = await execute(`return document.querySelector('.projects-screen .history__search').getBoundingClientRect().height;`);
  assert.ok(searchHeight < 60, `the search box is ${searchHeight} px tall`);
  // At the row's centre, where a user's click lands.
  await clickOn('.projects-table__row', 'Kinetics');
  await until(async () => (await path()).startsWith('/live'), 'the work area');
  const activeProject = await execute(`const layout = window.__tamsuLayoutStore.getState();
    return layout.groups.find((group) => group.id === layout.activeGroupId)?.projectId ?? null;`);
  assert.equal(activeProject, kinetics.id);
});

test('a small window holds long names and many screens without spilling sideways', async () => {
  const long = 'Dose–response of the airway epithelium to dexamethasone across twelve donors and three time points';
  await until(() => desktop.inPage('return store.getState().status === "ready";'), 'the agent', 240000);
  await desktop.inPage(`
    const state = store.getState();
    await state.agentClient().createSession(args[0]);
    await state.refreshSessions();
    for (let n = 0; n < 9; n++) layout.getState().renameGroup(layout.getState().addGroup(), args[0].slice(0, 12 + n * 4));`, [long]);
  await until(() => desktop.exists('.session__title'), 'the long session in the sidebar');
  const measure = () =>
    execute(`
      const box = (css) => document.querySelector(css).getBoundingClientRect();
      const title = [...document.querySelectorAll('.session__title')].find((t) => t.textContent === arguments[0]);
      const page = document.scrollingElement;
      // The sidebar's scrolling part: a scrollbar there is what a spilling title shows as.
      const sidebar = document.querySelector('.sidebar__body');
      return {
        pageSpills: page.scrollWidth > page.clientWidth,
        sidebarSpills: sidebar.scrollWidth > sidebar.clientWidth,
        titleCut: !!title && title.scrollWidth > title.clientWidth && getComputedStyle(title).textOverflow === 'ellipsis',
        titleInside: !!title && title.getBoundingClientRect().right <= sidebar.getBoundingClientRect().right,
        tabsEnd: box('.screen-tab-bar').right,
        toolsStart: box('.screen-view__tools').left,
        // What holds the title, for the message when it spills.
        chain: (() => {
          const widths = [];
          for (let node = title; node && node !== sidebar; node = node.parentElement)
            widths.push(node.tagName.toLowerCase() + '.' + node.className + ': ' + node.clientWidth + '/' + node.scrollWidth);
          return widths;
        })(),
        activeTabShown: (() => {
          const tab = box('.screen-tabs__tab[data-active]');
          const strip = box('.screen-tabs');
          return tab.left >= strip.left - 1 && tab.right <= strip.right + 1;
        })(),
      };`, [long]);
  for (const [width, height] of [
    [1000, 640],
    [1440, 900],
  ]) {
    await desktop.setSize(width, height);
    await until(async () => (await execute('return window.innerWidth')) <= width, `the window at ${width}`);
    // The tab strip follows a resize on its next frames: wait for it to settle right, then check.
    let shown;
    await until(async () => {
      shown = await measure();
      return !shown.pageSpills && !shown.sidebarSpills && shown.titleCut && shown.activeTabShown;
    }, `the layout at ${width}`, 20000).catch(() => {});
    assert.deepEqual(
      { ...shown, tabsEnd: undefined, toolsStart: undefined, chain: undefined },
      { pageSpills: false, sidebarSpills: false, titleCut: true, titleInside: true, tabsEnd: undefined, toolsStart: undefined, activeTabShown: true, chain: undefined },
      `at ${width}×${height}: ${JSON.stringify(shown)}`,
    );
    assert.ok(shown.tabsEnd <= shown.toolsStart, `the tabs run under the tools at ${width}×${height}: ${JSON.stringify(shown)}`);
  }
  await screenshots('shell-long-names', () => until(() => desktop.exists('.session__title'), 'the sidebar'));
});
