// The memory, runtime, connectors, browser and computer-use settings in a real Chromium against the
// real agent server, which stores and lists the MCP servers added here; pictures of each section in
// both themes and sizes. The desktop window's command channel is played by
// tests/fakes/scripted-desktop-bridge.js.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';
import { bridgeCalls, setBridgeAnswer } from './scriptedBridge';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { pageErrors, picturesFolder, picturesInBothThemes } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');

let harness: Harness;
let agent: AgentServer;

beforeAll(async () => {
  await mkdir(picturesFolder, { recursive: true });
  [harness, agent] = await Promise.all([startHarness(), startAgentServer()]);
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

function desktopAnswers(server: AgentServer) {
  const base = join(server.root, 'base');
  return {
    tamsu_status: { managed: true, signedIn: true, labName: 'Growth Lab' },
    start_runtime: server.base,
    runtime_password: server.password,
    runtime_started_at: 1,
    workspace_path: base,
    workspace_base: base,
    get_approval_mode: 'approve',
    list_projects: [],
    get_memory_enabled: true,
    read_memory: '## About me\n- Plant ecologist, R and Python\n',
    get_proxy_setting: {
      mode: 'system',
      url: '',
      effective: 'socks5://127.0.0.1:1080',
      restartNeeded: true,
    },
    get_mirror_setting: { pypi: '', python: '' },
    python_interpreter: {
      configured: null,
      resolved: '/usr/bin/python3',
      source: 'path',
      error: null,
    },
    jupyter_status: { installed: false, running: false },
    agent_browser_profiles: [{ name: 'Work', directory: '/home/ana/.config/chromium/Work' }],
    detect_chrome: { path: '/usr/bin/chromium', kind: 'chrome' },
    agent_browser_bin: '/opt/tamsu/agent-browser',
    browser_mcp_bin: '/opt/tamsu/tamsu',
    detect_user_browser: null,
    computer_use_status: {
      available: false,
      platform: 'linux',
      helperAppPath: null,
      accessibility: 'unsupported',
      screenshots: 'unsupported',
      reason: 'this build does not carry the computer-use provider',
    },
  };
}

async function openDesktop(path: string) {
  const { page, errors } = await harness.openPage();
  await page.addInitScript({ path: fakeBridge });
  await page.addInitScript((table) => {
    Object.assign(
      (window as unknown as { __fakeBridge: { answers: object } }).__fakeBridge.answers,
      table,
    );
    if (!sessionStorage.getItem('tamsu.test.started')) {
      sessionStorage.setItem('tamsu.test.started', '1');
      localStorage.clear();
      localStorage.setItem('ruvo.theme.v2', 'system');
      localStorage.setItem('ruvo.onboarding.tour.v1', '1');
    }
  }, desktopAnswers(agent));
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + path);
  return { page, errors };
}

it('memory is edited and saved, and switching it off reconnects the agent', async () => {
  const { page, errors } = await openDesktop('/settings/memory');
  const global = page.getByRole('textbox', { name: 'Global memory' });
  await expect.poll(() => global.inputValue(), { timeout: 60_000 }).toContain('Plant ecologist');
  await page.getByText('Open a project to edit its memory.').waitFor();
  const save = page.getByRole('button', { name: 'Save' });
  expect(await save.isDisabled()).toBe(true);
  await global.fill('## About me\n- Plant ecologist\n\n## How to answer\n- SI units');
  await save.click();
  await page.getByText('Saved').waitFor();
  expect(await bridgeCalls(page, 'write_memory')).toEqual([
    {
      scope: 'global',
      directory: null,
      text: '## About me\n- Plant ecologist\n\n## How to answer\n- SI units',
    },
  ]);
  expect(await save.isDisabled()).toBe(true);
  await picturesInBothThemes(page, 'settings-memory');

  await page.getByRole('checkbox', { name: 'Apply memory to conversations' }).uncheck();
  await page.getByText('Memory is switched off, so this file is not loaded right now.').waitFor();
  expect(await bridgeCalls(page, 'set_memory_enabled')).toEqual([{ enabled: false }]);
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('the runtime section checks the proxy and mirror addresses and sets the interpreter', async () => {
  const { page, errors } = await openDesktop('/settings/runtime');
  await page
    .getByText(/socks5:\/\/127\.0\.0\.1:1080 is a SOCKS proxy/)
    .waitFor({ timeout: 60_000 });
  await page.getByText(/The system proxy has changed since the runtime started/).waitFor();
  await page.getByText('/usr/bin/python3').waitFor();
  await page.getByText('auto-detected').waitFor();
  await page.getByText(/^Ready( · .*)? · OpenCode /).waitFor({ timeout: 60_000 });

  await page.getByRole('combobox', { name: 'Network proxy' }).selectOption('custom');
  const address = page.getByRole('textbox', { name: 'Proxy address' });
  const saveProxy = page.getByRole('button', { name: 'Save' }).first();
  for (const refused of ['socks5://127.0.0.1:1080', '127.0.0.1:7890']) {
    await address.fill(refused);
    await address.press('Enter');
    expect(await saveProxy.isDisabled()).toBe(true);
  }
  expect(await bridgeCalls(page, 'set_proxy_setting')).toEqual([]);
  await address.fill(' http://127.0.0.1:7890/ ');
  await setBridgeAnswer(page, 'get_proxy_setting', {
    mode: 'custom',
    url: 'http://127.0.0.1:7890/',
    effective: 'http://127.0.0.1:7890/',
    restartNeeded: false,
  });
  await saveProxy.click();
  await page.getByText('Proxy setting applied').waitFor({ timeout: 60_000 });
  expect(await bridgeCalls(page, 'set_proxy_setting')).toEqual([
    { mode: 'custom', url: 'http://127.0.0.1:7890/' },
  ]);
  await page.getByText('Routing through http://127.0.0.1:7890/').waitFor();

  const pypi = page.getByRole('textbox', { name: 'PyPI index' });
  const saveMirrors = page.getByRole('button', { name: 'Save' }).nth(1);
  await pypi.fill('mirrors.example.org/simple');
  expect(await saveMirrors.isDisabled()).toBe(true);
  await pypi.fill('https://mirrors.example.org/pypi/simple ');
  await saveMirrors.click();
  await page.getByText('Mirror settings saved').waitFor();
  expect(await bridgeCalls(page, 'set_mirror_setting')).toEqual([
    { pypi: 'https://mirrors.example.org/pypi/simple', python: '' },
  ]);

  await setBridgeAnswer(page, 'python_interpreter', {
    configured: '/opt/conda/bin/python3',
    resolved: '/opt/conda/bin/python3',
    source: 'manual',
    error: null,
  });
  await page.getByRole('textbox', { name: 'Interpreter path' }).fill(' /opt/conda/bin/python3 ');
  await page.getByRole('button', { name: 'Use this Python' }).click();
  await page.getByText('manual', { exact: true }).waitFor();
  expect(await bridgeCalls(page, 'set_python_path')).toEqual([{ path: '/opt/conda/bin/python3' }]);
  await page.getByRole('button', { name: 'Clear override' }).waitFor();
  await picturesInBothThemes(page, 'settings-runtime');
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('connectors come from the catalogue or a typed server, and are removed again', async () => {
  const { page, errors } = await openDesktop('/settings/connectors');
  const block = page.getByRole('region', { name: 'MCP servers' });
  await block.getByText('Literature search').waitFor({ timeout: 60_000 });
  const enableGeo = block.getByRole('button', { name: 'Enable GEO (Gene Expression Omnibus)' });
  expect(await enableGeo.isDisabled()).toBe(true);
  await block.getByRole('textbox', { name: 'GEOMCP_EMAIL' }).fill('ana@lab.example.org');
  expect(await enableGeo.isDisabled()).toBe(false);
  await picturesInBothThemes(page, 'settings-connectors');

  await setBridgeAnswer(
    page,
    'setup_science_mcp',
    '/home/ana/.local/share/tamsu/science/bin/python',
  );
  await block.getByRole('button', { name: 'Enable Literature search' }).click();
  await page.getByText(/Literature search enabled/).waitFor({ timeout: 60_000 });
  expect(await bridgeCalls(page, 'setup_science_mcp')).toEqual([{ package: 'paper-search-mcp' }]);
  await block
    .getByText('/home/ana/.local/share/tamsu/science/bin/python -m paper_search_mcp.server')
    .waitFor({ timeout: 60_000 });
  expect(await block.getByRole('button', { name: 'Enable Literature search' }).count()).toBe(0);

  await block.getByRole('textbox', { name: 'Name — e.g. jupyter, playwright' }).fill('!!!');
  await block.getByRole('textbox', { name: /Command/ }).fill('npx -y @playwright/mcp');
  await block.getByRole('button', { name: 'Add server' }).click();
  await page.getByText('Name and command/URL are required.').waitFor();
  await block.getByRole('textbox', { name: 'Name — e.g. jupyter, playwright' }).fill('My Server!');
  await block.getByRole('button', { name: 'Add server' }).click();
  await page.getByText('MCP server my-server added').waitFor({ timeout: 60_000 });
  await block.getByText('npx -y @playwright/mcp').waitFor({ timeout: 60_000 });
  await block.getByRole('button', { name: 'Add server' }).scrollIntoViewIfNeeded();
  await picturesInBothThemes(page, 'settings-connectors-added');

  await block.getByRole('button', { name: 'Remove my-server' }).click();
  await page.getByText('MCP server my-server removed').waitFor({ timeout: 60_000 });
  expect(await bridgeCalls(page, 'remove_config_entry')).toEqual([
    { section: 'mcp', key: 'my-server' },
  ]);
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('browser control refuses a profile with an allow-list, then enables an isolated Chrome', async () => {
  const { page, errors } = await openDesktop('/settings/browser');
  const browseAs = page.getByRole('combobox', { name: 'Browse as' });
  await browseAs.locator('option', { hasText: 'Work · /home/ana/.config/chromium/Work' }).waitFor({
    state: 'attached',
    timeout: 60_000,
  });
  await page.getByText('Using: Google Chrome').waitFor();
  await browseAs.selectOption('/home/ana/.config/chromium/Work');
  await page.getByRole('textbox', { name: 'Allowed domains' }).fill('example.org');
  await page.getByRole('button', { name: 'Enable', exact: true }).click();
  await page
    .getByText(
      'Browser control setup failed: A Chrome profile cannot be combined with a domain allowlist',
    )
    .waitFor();
  expect(await bridgeCalls(page, 'close_agent_browser')).toEqual([]);

  await browseAs.selectOption('isolated');
  await page.getByRole('switch', { name: 'Show the browser window' }).click();
  await picturesInBothThemes(page, 'settings-browser');
  await page.getByRole('button', { name: 'Enable', exact: true }).click();
  await page.getByText(/Browser control enabled/).waitFor({ timeout: 60_000 });
  await page.getByRole('button', { name: 'Apply changes' }).waitFor({ timeout: 60_000 });
  await page.getByTestId('browser-state').getByText('Enabled', { exact: true }).waitFor();
  expect(await bridgeCalls(page, 'close_agent_browser')).toEqual([{}]);
  await picturesInBothThemes(page, 'settings-browser-enabled');

  await page.getByRole('button', { name: 'Disable' }).click();
  await page.getByText('MCP server Browser control removed').waitFor({ timeout: 60_000 });
  expect(await bridgeCalls(page, 'remove_config_entry')).toEqual([
    { section: 'mcp', key: 'veyra-browser' },
  ]);
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('computer use says why it is not available here', async () => {
  const { page, errors } = await openDesktop('/settings/computer');
  await page.getByText('this build does not carry the computer-use provider').waitFor({
    timeout: 60_000,
  });
  expect(await page.getByRole('button', { name: 'Open setup' }).count()).toBe(0);
  await page.getByRole('button', { name: 'Re-check' }).click();
  await expect.poll(() => bridgeCalls(page, 'computer_use_status')).toHaveLength(2);
  await picturesInBothThemes(page, 'settings-computer');
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});
