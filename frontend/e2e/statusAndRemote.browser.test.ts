// The status bar, the update notice and the compute and remote access settings in a real Chromium
// against the real agent server; pictures of each in both themes and sizes. The desktop window's
// command channel, with its updater and ssh events, is played by
// tests/fakes/scripted-desktop-bridge.js.
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { startHarness, type Harness } from './harness';
import { bridgeCalls, setBridgeAnswer } from './scriptedBridge';
import { startAgentServer, type AgentServer } from './realAgentServer';
import { picturesFolder, picturesInBothThemes } from './pictures';

const fakeBridge = resolve(import.meta.dirname, '../../tests/fakes/scripted-desktop-bridge.js');

let harness: Harness;
let agent: AgentServer;

beforeAll(async () => {
  await mkdir(picturesFolder, { recursive: true });
  [harness, agent] = await Promise.all([startHarness(), startAgentServer()]);
  await harness.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: harness.base,
  });
});

afterAll(async () => {
  await harness?.close();
  await agent?.stop();
});

const GiB = 1024 ** 3;
const totals = (costUsd: number, pricedTurns: number) => ({
  inputTokens: 182_000,
  outputTokens: 24_500,
  cacheReadTokens: 640_000,
  cacheWriteTokens: 12_000,
  costUsd,
  pricedTurns,
  unpricedTurns: 0,
});

/** A signed-in computer with usage, processes, ports, two ssh hosts and two machines. */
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
    agent_usage: {
      agents: [
        { agent: 'workbench', today: totals(1.24, 6), week: totals(18.7, 41) },
        { agent: 'claude', today: null, week: totals(3.1, 4) },
      ],
      sessions: [
        { sessionId: 'ses_a', week: totals(9.42, 12) },
        { sessionId: 'ses_b', week: totals(0.004, 1) },
      ],
    },
    system_resources: {
      memoryBytes: 1.62 * GiB,
      processCount: 9,
      groups: [
        { kind: 'app', id: 'app', label: null, memoryBytes: 0.71 * GiB, processCount: 4 },
        { kind: 'terminal', id: 'p7', label: 'zsh', memoryBytes: 0.05 * GiB, processCount: 2 },
        {
          kind: 'kernel',
          id: 'kernel:/home/ana/lab/analysis',
          label: null,
          memoryBytes: 0.86 * GiB,
          processCount: 3,
        },
      ],
    },
    listening_ports: [
      { port: 4097, pid: 311, command: 'opencode', public: false },
      { port: 8888, pid: 402, command: 'jupyter-lab', public: true },
    ],
    list_ssh_hosts: ['lab', 'gpu01', 'archive'],
    ssh_sessions: [{ host: 'gpu01', status: 'connected', prompt: null, notice: null, error: null }],
    ssh_sharing_supported: true,
    compute_machines: [
      { host: 'gpu01', label: null, caps: null },
      { host: 'ana@hpc.lab.example.org', label: 'HPC cluster', caps: null },
      { host: 'lab', label: null, caps: null },
    ],
    compute_jobs: [
      { id: '48121', state: 'RUNNING', time: '1:02:44', partition: 'gpu', name: 'fit-growth' },
      { id: '48122', state: 'PENDING', time: '0:00', partition: 'gpu', name: 'bootstrap-ci' },
    ],
    modal_status: { installed: true, version: '0.73.1', authenticated: true, hint: null },
    gateway_status: {
      enabled: true,
      lan: true,
      mode: 'full',
      port: 4098,
      configuredPort: null,
      token: 'k9+Qe/7Zt2',
      loopbackUrl: 'http://127.0.0.1:4098',
      lanUrl: 'http://192.168.1.24:4098',
    },
    acp_server_script: '/opt/tamsu/resources/acp/tamsu-acp.mjs',
    cli_shim_status: {
      binary: '/opt/tamsu/tamsu',
      shim: '/home/ana/.local/bin/vyd',
      installed: true,
      occupied: false,
      route: 'unreachable',
      profile: null,
      pathHint: 'export PATH="$HOME/.local/bin:$PATH"',
    },
  };
}

/** Probes answered per host, as the back end would after reaching each machine. */
function installProbes(page: Page) {
  return page.evaluate((gib) => {
    const bridge = (window as unknown as { __fakeBridge: { answers: Record<string, unknown> } })
      .__fakeBridge;
    bridge.answers.compute_probe = ({ host }: { host: string }) => {
      if (host === 'gpu01')
        return {
          reachable: true,
          cores: 32,
          load1: 6.4,
          mem_total_bytes: 256 * gib,
          mem_avail_bytes: 190 * gib,
          disk_total_bytes: 3800 * gib,
          disk_free_bytes: 1200 * gib,
          gpus: [
            { name: 'A100', mem_total_mib: 40960, mem_used_mib: 18432, util_pct: 64 },
            { name: 'A100', mem_total_mib: 40960, mem_used_mib: 2048, util_pct: 3 },
          ],
          slurm: null,
        };
      if (host === 'ana@hpc.lab.example.org')
        return { reachable: true, cores: 64, mem_total_bytes: 512 * gib, slurm: 'slurm 23.02.1' };
      return { reachable: false, needs_sign_in: true, message: 'Permission denied' };
    };
  }, GiB);
}

async function openDesktop(path: string, { clock = false } = {}) {
  const { page, errors } = await harness.openPage();
  // A clock the test can move on; it runs at its own pace until then.
  if (clock) await page.clock.install();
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
      localStorage.setItem('ruvo.awake.mode.v1', 'auto');
    }
  }, desktopAnswers(agent));
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(harness.base + path);
  await installProbes(page);
  return { page, errors };
}

const emit = (page: Page, event: string, payload: unknown) =>
  page.evaluate(
    ([name, value]) =>
      (
        window as unknown as { __fakeBridge: { emit: (e: string, p: unknown) => void } }
      ).__fakeBridge.emit(name, value),
    [event, payload] as const,
  );

const bar = (page: Page) => page.getByRole('contentinfo', { name: 'Status bar' });

it('the status bar shows usage, keep-awake, resources, ports and hosts, each with its popover', async () => {
  const { page, errors } = await openDesktop('/live');
  await bar(page).getByText('$1.24').waitFor({ timeout: 60_000 });
  await bar(page).getByText('1.62 GB').waitFor();
  await bar(page).getByText('2 ports').waitFor();
  await bar(page).getByText('3 hosts').waitFor();
  // "auto" with no turn running lets the computer sleep.
  expect(await bridgeCalls(page, 'awake_hold')).toEqual([{ on: false }]);

  await bar(page).getByRole('button', { name: /VYD/ }).click();
  await page.getByRole('dialog').getByText('all agents').waitFor();
  expect(await page.getByRole('dialog').textContent()).toContain('$18.70');
  await picturesInBothThemes(page, 'remote-usage');
  await page.keyboard.press('Escape');

  await bar(page).getByRole('button', { name: '2 ports' }).click();
  await page.getByRole('dialog').getByText('jupyter-lab').waitFor();
  await page.getByRole('dialog').getByText('public').waitFor();
  await page.getByRole('dialog').getByRole('button', { name: /4097/ }).click();
  expect(await bridgeCalls(page, 'open_url')).toEqual([{ url: 'http://localhost:4097' }]);
  await page.keyboard.press('Escape');

  await bar(page).getByRole('button', { name: '3 hosts' }).click();
  const hosts = page.getByRole('dialog');
  // The connected host comes first.
  const rows = hosts.getByRole('button', { name: /Open a shell on/ });
  expect(await rows.first().getAttribute('aria-label')).toBe('Open a shell on gpu01');
  await rows.first().hover();
  await hosts.getByText('32 cores · 190.00 GB / 256.00 GB').waitFor();
  await rows.nth(1).hover();
  await hosts.getByText('Permission denied').waitFor();
  await rows.first().hover();
  expect(await bridgeCalls(page, 'compute_probe')).toEqual([{ host: 'gpu01' }, { host: 'lab' }]);
  await picturesInBothThemes(page, 'remote-hosts');
  await page.keyboard.press('Escape');

  await bar(page).getByRole('button', { name: 'Keep awake — Auto' }).click();
  await page.getByRole('radio', { name: /^On/ }).click();
  await bar(page).getByRole('button', { name: 'Keep awake — On' }).waitFor();
  expect(await bridgeCalls(page, 'awake_hold')).toEqual([{ on: false }, { on: true }]);
  expect(await page.evaluate(() => localStorage.getItem('ruvo.awake.mode.v1'))).toBe('on');
  await picturesInBothThemes(page, 'remote-awake');
  expect(errors).toEqual([]);
  await page.close();
});

it('offers an update, downloads it with progress, installs it and restarts', async () => {
  const { page, errors } = await openDesktop('/live');
  await page.evaluate(() => {
    const bridge = (
      window as unknown as {
        __fakeBridge: { answers: Record<string, unknown>; emit: (e: string, p: unknown) => void };
        __releaseDownload?: () => void;
      }
    ).__fakeBridge;
    bridge.answers['plugin:app|version'] = '1.2.0';
    bridge.answers['plugin:updater|check'] = {
      rid: 3,
      version: '1.3.0',
      currentVersion: '1.2.0',
      date: '2026-12-01T10:00:00Z',
      body: 'Faster previews',
    };
    // The download reports its start and the first third, then waits for the test.
    bridge.answers['plugin:updater|download'] = () =>
      new Promise((done) => {
        bridge.emit('updater:download-progress', {
          rid: 3,
          event: 'Started',
          data: { contentLength: 3000 },
        });
        bridge.emit('updater:download-progress', {
          rid: 3,
          event: 'Progress',
          data: { chunkLength: 1000 },
        });
        (window as unknown as { __releaseDownload: () => void }).__releaseDownload = () =>
          done(null);
      });
  });
  const notice = page.getByRole('region', { name: 'New version available' });
  // The first check comes five seconds after the shell is shown.
  await notice.waitFor({ timeout: 60_000 });
  await notice.getByText('Tamsu 1.3.0 is ready. Install it in one click').waitFor();
  await picturesInBothThemes(page, 'remote-update-offered');

  await notice.getByRole('button', { name: 'Update' }).click();
  await notice.getByText('Downloading the update… 33 %').waitFor();
  await picturesInBothThemes(page, 'remote-update-downloading');
  expect(await bridgeCalls(page, 'plugin:process|restart')).toEqual([]);
  await page.evaluate(() =>
    (window as unknown as { __releaseDownload: () => void }).__releaseDownload(),
  );
  await notice.getByText('Installing, Tamsu will restart…').waitFor();
  await expect
    .poll(() => bridgeCalls(page, 'plugin:process|restart'), { timeout: 60_000 })
    .toEqual([{}]);
  expect(await bridgeCalls(page, 'plugin:updater|install')).toEqual([{ rid: 3 }]);
  expect(errors).toEqual([]);
  await page.close();
});

it('the compute settings probe each machine, show the Slurm queue, and sign in over ssh', async () => {
  const { page, errors } = await openDesktop('/settings/compute', { clock: true });
  await page.getByRole('heading', { level: 1, name: 'Compute' }).waitFor();
  await page.getByText('signed in · 32 cores · 256 GB · 2× A100 · 1.2 TB free').waitFor({
    timeout: 60_000,
  });
  await page.getByText('64 cores · 512 GB · Slurm 23.02.1').waitFor();
  // The Slurm machine unfolds with its queue.
  await page.getByText('fit-growth').waitFor();
  await page.getByText('sign-in required — this machine asks for a password or a code').waitFor();
  await page.getByText('Ready · 0.73.1').waitFor();
  await picturesInBothThemes(page, 'remote-compute');

  // Five minutes on, each answer says how old it is.
  await page.clock.fastForward('05:00');
  await expect
    .poll(() => page.locator('.machine__age').allTextContents(), { timeout: 60_000 })
    .toEqual(['· checked 5m ago', '· checked 5m ago', '· checked 5m ago']);
  await picturesInBothThemes(page, 'remote-compute-aged');

  await page.getByRole('button', { name: 'Cancel job 48122' }).click();
  await page.getByText('Job 48122 canceled').waitFor();
  expect(await bridgeCalls(page, 'compute_cancel')).toEqual([
    { host: 'ana@hpc.lab.example.org', jobId: '48122' },
  ]);

  await page.getByRole('button', { name: 'Sign in', exact: true }).click();
  expect(await bridgeCalls(page, 'ssh_connect')).toEqual([{ host: 'lab' }]);
  const dialog = page.getByRole('dialog', { name: 'Sign in to lab' });
  await dialog.getByText('Connecting…').waitFor();
  const session = (status: string, prompt: string | null) => ({
    host: 'lab',
    status,
    prompt,
    notice: 'Duo two-factor login for ana',
    error: null,
  });
  await emit(page, 'ssh:state', [session('prompt', 'Password:')]);
  const field = dialog.getByLabel('Password:');
  await field.waitFor();
  expect(await field.getAttribute('type')).toBe('password');
  await field.fill('correct horse');
  await picturesInBothThemes(page, 'remote-ssh-sign-in');
  await field.press('Enter');
  expect(await bridgeCalls(page, 'ssh_answer')).toEqual([{ host: 'lab', secret: 'correct horse' }]);
  // A second prompt starts from an empty field.
  await emit(page, 'ssh:state', [session('prompt', 'Passcode or option (1-2):')]);
  expect(await dialog.getByLabel('Passcode or option (1-2):').inputValue()).toBe('');
  await emit(page, 'ssh:state', [session('connected', null)]);
  await dialog.waitFor({ state: 'detached' });
  expect(errors).toEqual([]);
  await page.close();
});

it('the remote access settings show the gateway, copy its link and renew its token', async () => {
  const { page, errors } = await openDesktop('/settings/remote');
  await page.getByRole('heading', { level: 1, name: 'Remote Access' }).waitFor();
  await page.getByText('http://192.168.1.24:4098').waitFor();
  await page.getByText('••••••••••').waitFor();
  await picturesInBothThemes(page, 'remote-remote');

  await page.getByRole('button', { name: 'Reveal token' }).click();
  await page.getByText('k9+Qe/7Zt2', { exact: true }).waitFor();
  expect(await page.locator('.acp-entry pre').textContent()).toContain(
    '"VEYRA_GATEWAY_TOKEN": "k9+Qe/7Zt2"',
  );
  await page.getByRole('button', { name: 'Copy the link with its token' }).first().click();
  await page.getByText('Copied to clipboard').waitFor();
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(
    'http://127.0.0.1:4098/#token=k9%2BQe%2F7Zt2',
  );

  await page.getByLabel('Gateway port').fill('0');
  await page.getByRole('button', { name: 'Apply' }).click();
  await page.getByText('Enter a valid port number (1-65535).').waitFor();
  expect(await bridgeCalls(page, 'set_gateway_config')).toEqual([]);

  await setBridgeAnswer(page, 'regenerate_gateway_token', {
    enabled: true,
    lan: true,
    mode: 'full',
    port: 4098,
    configuredPort: null,
    token: 'fresh-token-2',
    loopbackUrl: 'http://127.0.0.1:4098',
    lanUrl: 'http://192.168.1.24:4098',
  });
  await page.getByRole('button', { name: 'Regenerate token' }).click();
  await page.getByText('New token generated — existing clients must reconnect.').waitFor();
  await page.getByText('fresh-token-2', { exact: true }).waitFor();

  // Back to this device only needs no confirmation.
  await page.getByRole('radio', { name: 'This device only' }).click();
  await expect
    .poll(() => bridgeCalls(page, 'set_gateway_config'))
    .toEqual([{ enabled: true, lan: false, mode: 'full', port: null }]);
  expect(errors).toEqual([]);
  await page.close();
});
