// The memory, runtime, connectors, browser and computer-use settings in the real desktop window,
// against the real back end and the agent server it launches: what the page saves is read back
// through the back end, and the connectors land in the agent's own configuration.
// Usage: node settings_connectors.test.mjs <tamsu executable> <fakes folder> [screenshot folder]
//   (needs a display)
import { randomBytes } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dataFolder, openDesktopWindow, signIn, until } from './desktop_session.mjs';

const [executable, fakes, pictures] = process.argv.slice(2);
if (!executable || !fakes)
  throw new Error('usage: settings_connectors.test.mjs <tamsu executable> <fakes folder> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-connectors-'));
// Only the stand-ins these settings need go on the PATH: uv, which needs the package index, and
// the desktop's opener, which would otherwise start a real browser.
const fakeBin = join(home, 'fake-bin');
mkdirSync(fakeBin);
for (const program of ['uv', 'xdg-open']) symlinkSync(join(fakes, program), join(fakeBin, program));
const openerLog = join(home, 'opened.txt');
const secretKey = `fred-${randomBytes(12).toString('hex')}`;
let desktop;

const execute = (script, args) => desktop.execute(script, args);
const invoke = async (name, args) => {
  const answer = await desktop.invoke(name, args);
  if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
  return answer.value;
};
const pageText = () => execute('return document.body.innerText;');
const showsText = async (text) => (await pageText()).includes(text);
const debugLogTail = () => readFileSync(join(dataFolder(home), 'debug.log'), 'utf8').slice(-3000);

/** Waits for `text` on the page; a timeout tells what the page and the debug log showed. */
const waitForText = (text, what, ms) =>
  until(() => showsText(text), what, ms).catch(async (error) => {
    throw new Error(`${error.message}\n--- page\n${await pageText().catch(() => '')}\n--- debug log\n${debugLogTail()}`);
  });
const byLabel = (label) => `[aria-label="${label}"]`;

// A page still starting can move itself on to its first screen after the push: push again until
// the address holds.
async function go(path) {
  let seen;
  await until(async () => {
    seen = await execute('return location.pathname;');
    if (seen === path) return true;
    await execute('history.pushState(null, "", arguments[0]); dispatchEvent(new PopStateEvent("popstate"));', [
      path,
    ]);
    return false;
  }, path).catch((error) => {
    throw new Error(`${error.message}; the page is at ${seen}`);
  });
}

/** Types into a field through React's own value setter, so the page sees each change. */
async function fill(css, text) {
  await execute(
    `const field = document.querySelector(arguments[0]);
     const prototype = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement : HTMLInputElement;
     Object.getOwnPropertyDescriptor(prototype.prototype, 'value').set.call(field, arguments[1]);
     field.dispatchEvent(new Event('input', { bubbles: true }));`,
    [css, text],
  );
}

async function choose(css, value) {
  await execute(
    `const field = document.querySelector(arguments[0]);
     Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(field, arguments[1]);
     field.dispatchEvent(new Event('change', { bubbles: true }));`,
    [css, value],
  );
}

/** Clicks the button of `css` once the page lets it be used. */
const clickWhenEnabled = (css, what) =>
  until(
    () =>
      execute(
        `const button = document.querySelector(arguments[0]);
         if (!button || button.disabled) return false;
         button.click();
         return true;`,
        [css],
      ),
    what,
    120000,
  );

async function clickButton(text) {
  const clicked = await execute(
    `const button = [...document.querySelectorAll('button')].find(
       (candidate) => candidate.textContent.trim() === arguments[0] && !candidate.disabled);
     button?.click();
     return !!button;`,
    [text],
  );
  assert.ok(clicked, `an enabled button "${text}"`);
}

const agentConfigFolder = () => join(dataFolder(home), 'runtime');

/** Every file under the application's data folder whose text holds `needle`. */
function filesHolding(needle, folder = dataFolder(home)) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return filesHolding(needle, path);
    if (!entry.isFile() || statSync(path).size > 8 * 1024 * 1024) return [];
    return readFileSync(path, 'utf8').includes(needle) ? [path] : [];
  });
}

async function agentConfig() {
  const [file] = filesHolding('"mcp"', agentConfigFolder()).filter((path) =>
    /opencode\.jsonc?$/.test(path),
  );
  return file ? { file, config: JSON.parse(readFileSync(file, 'utf8')) } : null;
}

async function screenshots(name, ready) {
  if (pictures) await desktop.screenshots(pictures, name, ready);
}

before(async () => {
  signIn(home);
  desktop = await openDesktopWindow({
    executable,
    home,
    env: { PATH: `${fakeBin}:${process.env.PATH}`, TAMSU_FAKE_OPENER_LOG: openerLog },
  });
  await until(() => desktop.pageReady(), 'the front end');
  await desktop.skipTour();
  await desktop.setSize(1440, 900);
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('global memory is edited in the page and saved through the back end', async () => {
  await go('/settings/memory');
  const field = `textarea${byLabel('Global memory')}`;
  await until(() => execute('return document.querySelector(arguments[0])?.disabled === false;', [field]), 'the memory file', 60000);
  await fill(field, '## About me\n- Plant ecologist\n');
  await clickButton('Save');
  await waitForText('Saved', 'the saved mark');
  assert.equal(await invoke('read_memory', { scope: 'global', directory: null }), '## About me\n- Plant ecologist\n');
  assert.ok(await showsText('Open a project to edit its memory.'));
  await screenshots('settings-memory', () =>
    until(
      () => execute('return document.querySelector(arguments[0])?.value.includes("Plant ecologist");', [field]),
      'memory after a reload',
      60000,
    ),
  );
  await go('/settings/memory');
});

test('the proxy relaunches the agent server, and the mirrors and interpreter are set', async () => {
  await go('/settings/runtime');
  await waitForText('Ready ·', 'the connected runtime', 120000);
  const startedBefore = await invoke('runtime_started_at', {});
  await until(() => execute(`return !!document.querySelector(arguments[0]);`, [`select${byLabel('Network proxy')}`]), 'the proxy row');
  await choose(`select${byLabel('Network proxy')}`, 'custom');
  await until(() => execute('return !!document.querySelector(arguments[0]);', [`input${byLabel('Proxy address')}`]), 'the proxy field');
  await fill(`input${byLabel('Proxy address')}`, 'socks5://127.0.0.1:1080');
  assert.equal(
    await execute(`return document.querySelector(arguments[0]).nextElementSibling.disabled;`, [`input${byLabel('Proxy address')}`]),
    true,
  );
  await fill(`input${byLabel('Proxy address')}`, 'http://127.0.0.1:7890/');
  await execute(`document.querySelector(arguments[0]).nextElementSibling.click();`, [`input${byLabel('Proxy address')}`]);
  await waitForText('Routing through http://127.0.0.1:7890/', 'the custom proxy in force', 120000);
  assert.deepEqual(
    { mode: (await invoke('get_proxy_setting', {})).mode, url: (await invoke('get_proxy_setting', {})).url },
    { mode: 'custom', url: 'http://127.0.0.1:7890/' },
  );
  await until(async () => (await invoke('runtime_started_at', {})) !== startedBefore, 'the relaunched agent server', 60000);

  // Nothing listens at that proxy: going direct again brings the agent back for what follows.
  await choose(`select${byLabel('Network proxy')}`, 'none');
  await waitForText('All agent-runtime connections go direct.', 'the direct route', 60000);
  // The row tells the chosen route at once; it is stored once the agent server has been relaunched.
  await until(async () => (await invoke('get_proxy_setting', {})).mode === 'none', 'the direct route stored', 120000);

  await fill('input[placeholder="https://mirrors.example.org/pypi/simple"]', 'https://mirror.lab.example/simple');
  // The direct route is still being applied: the page's controls wait for it.
  await until(
    () =>
      execute(`const save = [...document.querySelectorAll('button')].filter((b) => b.textContent === 'Save' && !b.disabled).at(-1);
        save?.click();
        return !!save;`),
    'the mirrors saved',
    120000,
  );
  await until(async () => (await invoke('get_mirror_setting', {})).pypi === 'https://mirror.lab.example/simple', 'the stored mirror');

  await fill(`input${byLabel('Interpreter path')}`, '/usr/bin/python3');
  await clickButton('Use this Python');
  await waitForText('manual', 'the manual interpreter', 120000);
  assert.equal((await invoke('python_interpreter', {})).configured, '/usr/bin/python3');
  await screenshots('settings-runtime', () => waitForText('Ready ·', 'the runtime after a reload', 120000));
  await go('/settings/runtime');
  await waitForText('Clear override', 'the override');
  await clickButton('Clear override');
  await until(async () => (await invoke('python_interpreter', {})).configured === null, 'the cleared override');
});

test('a catalogue connector is added with its key kept out of the log, then removed', async () => {
  await go('/settings/connectors');
  await waitForText('FRED economic data', 'the catalogue', 120000);
  await fill(`input${byLabel('FRED_API_KEY')}`, secretKey);
  await clickWhenEnabled(`button${byLabel('Enable FRED economic data')}`, 'the enable button');
  await waitForText('FRED economic data enabled', 'the enabled connector', 120000);
  await waitForText('fred-mcp', 'the listed connector', 60000);

  const { file, config } = await agentConfig();
  assert.match(config.mcp.fred.command[0], /\/bin\/fred-mcp$/);
  assert.deepEqual(config.mcp.fred.environment, { FRED_API_KEY: secretKey });
  assert.equal(statSync(file).mode & 0o777, 0o600, `${file} is private`);
  for (const holder of filesHolding(secretKey))
    assert.match(holder, /opencode\.jsonc?$/, `${holder} holds the key`);
  const log = readFileSync(join(dataFolder(home), 'debug.log'), 'utf8');
  assert.equal(log.includes(secretKey), false, 'the debug log holds the key');

  await screenshots('settings-connectors', () => waitForText('fred-mcp', 'connectors after a reload', 120000));
  await go('/settings/connectors');
  await waitForText('fred-mcp', 'the listed connector');
  await clickWhenEnabled(`button${byLabel('Remove fred')}`, 'the remove button');
  await waitForText('MCP server fred removed', 'the removal', 120000);
  assert.equal((await agentConfig())?.config.mcp.fred, undefined);
});

test("browser control is enabled on Debian's Chromium and disabled again", async () => {
  await go('/settings/browser');
  await waitForText('Browse as', 'the browser block', 120000);
  const chrome = await invoke('detect_chrome', {});
  assert.ok(chrome?.path, 'a Chromium on this machine');
  await until(() => desktop.exists(`select${byLabel('Browse as')} option[value="isolated"]`), 'the isolated choice');
  await choose(`select${byLabel('Browse as')}`, 'isolated');
  await clickButton('Enable');
  await waitForText('Browser control enabled', 'the enabled browser control', 120000);
  const entry = (await agentConfig()).config.mcp['veyra-browser'];
  assert.equal(entry.environment.AGENT_BROWSER_EXECUTABLE_PATH, chrome.path);
  assert.deepEqual(entry.command.slice(1), ['--browser-mcp', resolve(executable, '..', 'agent-browser'), 'mcp', '--tools', 'core']);
  await waitForText('Apply changes', 'the enabled footer', 60000);
  await screenshots('settings-browser', () => waitForText('Apply changes', 'browser after a reload', 120000));
  await go('/settings/browser');
  await waitForText('Disable', 'the disable button', 60000);
  await clickButton('Disable');
  await waitForText('MCP server Browser control removed', 'the disabled browser control', 120000);
  assert.equal((await agentConfig())?.config.mcp['veyra-browser'], undefined);
});

test('computer use says it is not available on this platform', async () => {
  await go('/settings/computer');
  await waitForText('this build does not carry the computer-use provider', 'the availability');
  assert.equal(await showsText('Open setup'), false);
  await screenshots('settings-computer', () => waitForText('computer-use provider', 'computer use after a reload'));
});
