// The status bar, the remote machines and remote access settings and the update notice in the real
// desktop window, driven through WebKitWebDriver: usage read from the agent server's own database,
// machines on a real sshd on loopback, the gateway opened to the local network, and an update
// from a server on loopback installed through the notice until the new version starts.
// Usage: node status_and_remote.test.mjs <tamsu executable> <fakes folder> [screenshot folder]
//        (needs a display: run under xvfb-run)
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { createSocket } from 'node:dgram';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  linkSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dataFolder, openDesktopWindow, signIn, until } from './desktop_session.mjs';
import { startLoopbackSshd } from './loopback_sshd.mjs';
import { makeKey, manifest, signatureOf } from './update_signing.mjs';

const [executable, fakesArgument, pictures] = process.argv.slice(2);
if (!executable || !fakesArgument) {
  throw new Error('usage: status_and_remote.test.mjs <tamsu executable> <fakes folder> [screenshot folder]');
}

// The remote shell and the links need it whole, wherever the test was started.
const fakes = resolve(fakesArgument);
const root = mkdtempSync(join(tmpdir(), 'tamsu-status-remote-'));
const installed = join(root, 'install', 'app');
const home = join(root, 'home');
const runtime = join(root, 'run');
const slurm = join(root, 'slurm');
const marker = join(root, 'restarted.txt');
const key = makeKey();
let desktop;
let sshd;
let updateServer;
let updatePackage;
// What the update server offers: a manifest text, or null for "204 No Content".
let offered = null;
// The package download stops half-way until the test lets it go on.
let releaseDownload;
const downloadReleased = new Promise((resolve) => (releaseDownload = resolve));

const execute = (script, args) => desktop.execute(script, args);

// The new version's application folder: its program records the version beside it and its
// arguments when the old one restarts into it.
function makePackage() {
  const contents = join(root, 'package');
  mkdirSync(contents, { recursive: true });
  writeFileSync(
    join(contents, 'tamsu'),
    `#!/bin/sh\nprintf '%s\\n%s\\n' "$(cat "$(dirname "$0")/version.txt")" "$*" > "${marker}"\n`,
  );
  chmodSync(join(contents, 'tamsu'), 0o755);
  writeFileSync(join(contents, 'version.txt'), '0.7.0');
  // Bytes that do not compress, so that the download comes in many pieces.
  writeFileSync(join(contents, 'program.bin'), randomBytes(768 * 1024));
  execFileSync('tar', ['-czf', join(root, 'package.tar.gz'), '-C', contents, '.']);
  return readFileSync(join(root, 'package.tar.gz'));
}

async function serveUpdates() {
  const server = createHttpServer(async (request, response) => {
    if (request.url === '/latest.json') {
      if (offered === null) response.writeHead(204).end();
      else response.writeHead(200, { 'content-type': 'application/json' }).end(offered);
      return;
    }
    if (request.url !== '/package.tar.gz') return response.writeHead(404).end();
    response.writeHead(200, { 'content-length': updatePackage.length });
    const piece = 16 * 1024;
    for (let sent = 0; sent < updatePackage.length; sent += piece) {
      if (sent >= updatePackage.length / 2) await downloadReleased;
      response.write(updatePackage.subarray(sent, sent + piece));
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
    response.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

/** Runs statements on an SQLite database with python3's sqlite3, as another program writes it. */
function sqlite(database, statements) {
  const program = `import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=30)
rows = [db.execute(sql, params).fetchall() for sql, params in json.loads(sys.argv[2])]
db.commit()
print(json.dumps(rows))`;
  return JSON.parse(
    execFileSync('python3', ['-c', program, database, JSON.stringify(statements)], { timeout: 60000 }).toString(),
  );
}

/** Clicks the button inside `scope` whose text or accessible label is `name`. */
async function press(name, scope = 'body') {
  const pressed = await execute(
    `const button = [...document.querySelectorAll(arguments[0] + ' button')].find(
       (b) => b.textContent.trim() === arguments[1] || b.getAttribute('aria-label') === arguments[1]);
     if (!button || button.disabled) return false;
     button.click();
     return true;`,
    [scope, name],
  );
  assert.ok(pressed, `a button "${name}" to press in ${scope}`);
}

async function go(path) {
  await execute(`history.pushState(null, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [path]);
}

const texts = (css) => execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);', [css]);

async function screenshots(name, ready) {
  if (!pictures) return;
  await desktop.screenshots(pictures, name, async () => {
    await until(ready, `${name} after a reload`, 60000);
    await desktop.settled();
  });
}

async function screenshot(name) {
  if (!pictures) return;
  mkdirSync(pictures, { recursive: true });
  await desktop.screenshot(join(pictures, `${name}.png`));
}

before(async () => {
  mkdirSync(installed, { recursive: true });
  mkdirSync(home);
  mkdirSync(runtime, { mode: 0o700 });
  mkdirSync(slurm);
  try {
    linkSync(executable, join(installed, 'tamsu'));
  } catch {
    copyFileSync(executable, join(installed, 'tamsu'));
    chmodSync(join(installed, 'tamsu'), 0o755);
  }
  writeFileSync(join(installed, 'version.txt'), '0.6.8');
  updatePackage = makePackage();
  updateServer = await serveUpdates();

  // The remote machine's tools: SLURM and two GPUs stand in for a cluster node's.
  const gpuTools = join(root, 'gpu-tools');
  mkdirSync(gpuTools);
  symlinkSync(join(fakes, 'nvidia-smi'), join(gpuTools, 'nvidia-smi'));
  writeFileSync(join(slurm, 'squeue.out'), '4242|RUNNING|1:02:03|gpu|train-model\n4243|PENDING|0:00|gpu|evaluate\n');
  sshd = await startLoopbackSshd({
    folder: join(root, 'sshd'),
    home,
    hosts: { 'gpu-box': 'known', stranger: 'stranger' },
    remotePath: `${join(fakes, 'slurm')}:${gpuTools}:/usr/bin:/bin`,
    remoteVariables: { TAMSU_FAKE_SLURM_DIR: slurm },
  });

  signIn(home);
  writeUsageFixture();
  desktop = await openDesktopWindow({
    executable: join(installed, 'tamsu'),
    home,
    env: {
      PATH: `${sshd.bin}:${process.env.PATH}`,
      XDG_RUNTIME_DIR: runtime,
      TAMSU_UPDATER_ENDPOINT: `http://127.0.0.1:${updateServer.address().port}/latest.json`,
      TAMSU_UPDATER_PUBKEY: key.configured,
    },
  });
  await until(() => desktop.pageReady(), 'the front end', 60000);
  await desktop.setSize(1440, 900);
});

after(async () => {
  releaseDownload();
  await desktop?.close();
  sshd?.stop();
  updateServer?.close();
  rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

// The agent server's message database as it leaves it, in the application's data folder.
function writeUsageFixture() {
  const database = join(dataFolder(home), 'runtime/xdg-data/opencode/opencode.db');
  mkdirSync(dirname(database), { recursive: true });
  const now = Date.now();
  const day = 24 * 3600 * 1000;
  const message = (id, session, created, role, cost, input, output, cacheRead = 0) => [
    'INSERT INTO message (id, session_id, time_created, time_updated, data) VALUES (?, ?, ?, ?, ?)',
    [
      id,
      session,
      created,
      created,
      JSON.stringify({
        role,
        cost,
        time: { created, completed: created + 1000 },
        tokens: { input, output, reasoning: 0, cache: { read: cacheRead, write: 0 } },
        modelID: 'model',
        providerID: 'tamsu',
      }),
    ],
  ];
  sqlite(database, [
    [
      'CREATE TABLE message (id text PRIMARY KEY, session_id text NOT NULL, time_created integer NOT NULL, ' +
        'time_updated integer NOT NULL, data text NOT NULL)',
      [],
    ],
    message('msg_e2e_1', 'ses_alpha', now - 60000, 'assistant', 0.42, 1200, 300),
    message('msg_e2e_2', 'ses_beta', now, 'assistant', 1.3, 5000, 800, 2000),
    message('msg_e2e_3', 'ses_alpha', now - 3 * day, 'assistant', 2, 10000, 1000),
    message('msg_e2e_4', 'ses_alpha', now, 'user', 9, 0, 0),
    message('msg_e2e_5', 'ses_gamma', now - 10 * day, 'assistant', 50, 90000, 9000),
  ]);
}

test("the status bar shows what the agent's turns cost, read from the agent server's database", async () => {
  // The bar reads usage again when the window gains focus.
  const usage = () =>
    execute(`return document.querySelector('footer.status-bar .status-bar__usage')?.textContent ?? ''`);
  await until(
    async () => {
      await execute(`dispatchEvent(new Event('focus'));`);
      return (await usage()) === 'VYD$1.72';
    },
    'the usage of today in the bar',
    60000,
  );

  const openUsage = `document.querySelector('.status-popover') ||
    document.querySelector('footer.status-bar button.status-bar__usage').click();`;
  await execute(openUsage);
  const popover = () => execute(`return document.querySelector('.status-popover')?.innerText ?? ''`);
  await until(async () => (await popover()).includes('ses_beta'), 'the usage popover');
  const shown = await popover();
  for (const text of ['Usage', 'all agents', 'VYD', '$1.72', '$3.72', '20k'])
    assert.ok(shown.includes(text), `the popover shows ${text}: ${shown}`);
  assert.match(shown, /ses_alpha\s+\$2\.42[\s\S]*ses_beta\s+\$1\.30/, 'the sessions of the week, costliest first');
  assert.ok(!shown.includes('ses_gamma') && !shown.includes('$50'), 'a turn before the week is not counted');
  await screenshots('status-usage', async () => {
    await execute(openUsage);
    return (await popover()).includes('ses_beta');
  });
  await execute(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
});

test('remote machines are added in the compute settings, probed over ssh and show what they have', async () => {
  await go('/settings/compute');
  const field = 'input.machine-add__field';
  await until(
    async () =>
      (await execute(`return document.querySelector(arguments[0])?.placeholder ?? ''`, [field])).includes('(2)'),
    'the host field suggesting the two configured hosts',
  );
  await desktop.typeInto(field, 'gpu-box');
  await press('Add', '.machine-add');
  await until(async () => (await texts('.machine__name')).includes('gpu-box'), 'the added machine', 60000);
  await desktop.typeInto(field, 'stranger');
  await press('Add', '.machine-add');
  await until(async () => (await texts('.machine__name')).length === 2, 'the second machine');

  const stateOf = (host) =>
    execute(
      `const row = [...document.querySelectorAll('.machine')].find(
         (r) => r.querySelector('.machine__name')?.textContent === arguments[0]);
       return row ? { state: row.querySelector('.machine__state-text').textContent,
                      age: row.querySelector('.machine__age')?.textContent,
                      tone: row.querySelector('.machine__dot').dataset.tone } : null;`,
      [host],
    );
  const probed = async (host) => {
    const row = await stateOf(host);
    return row && row.state !== 'checking…' && row;
  };
  const gpuBox = await until(() => probed('gpu-box'), 'the probe of gpu-box', 60000);
  // Cores, memory and disk are the loopback machine's own; the GPUs and SLURM are its stand-ins'.
  assert.match(gpuBox.state, /^\d+ cores? · [\d.]+ [GMT]B · 2 GPUs · [\d.]+ [GMT]B free · Slurm 23\.02\.7$/);
  // An answer is shown with its age, never as the machine's state for ever.
  assert.match(gpuBox.age, /^· checked /);
  const stranger = await until(() => probed('stranger'), 'the probe of stranger', 60000);
  assert.equal(
    stranger.state,
    'host key not verified — run `ssh stranger` once in your terminal to check and accept its fingerprint, then retry',
  );
  assert.notEqual(stranger.tone, gpuBox.tone, 'an unreachable machine has a dot of its own colour');

  // With SLURM the row unfolds on the queue that squeue gives on the machine.
  await until(
    async () => (await texts('.machine-jobs__name')).join() === 'train-model,evaluate',
    'the job queue',
    60000,
  );
  await press('Cancel job 4242', '.machine-jobs');
  await until(async () => (await texts('.toast__text')).some((t) => t.includes('Job 4242 canceled')), 'the toast');
  assert.equal(readFileSync(join(slurm, 'scancel.args'), 'utf8').trim(), '4242');
  assert.match(await execute(`return document.querySelector('footer.status-bar').textContent`), /2 hosts/);

  await screenshots('compute-machines', async () => {
    const rows = await Promise.all(['gpu-box', 'stranger'].map(probed));
    return rows.every(Boolean);
  });
});

function outgoingAddress() {
  return new Promise((resolve) => {
    const socket = createSocket('udp4');
    socket.on('error', () => resolve(null));
    socket.connect(80, '8.8.8.8', (error) => {
      resolve(error ? null : socket.address().address);
      socket.close();
    });
  });
}

test('remote access opens the gateway to the local network and a renewed token replaces the old one', async () => {
  await go('/settings/remote');
  await until(() => desktop.exists('[role="switch"][aria-label="Enable remote access"]'), 'the remote access switch');
  await press('Enable remote access');
  const addresses = () => texts('.address-line:not(.address-line--wide) code');
  await until(async () => {
    const shown = await addresses();
    return /^http:\/\/127\.0\.0\.1:\d+$/.test(shown[0] ?? '') && shown;
  }, 'the loopback address');

  await press('Local network', '[role="radiogroup"]');
  await until(() => desktop.exists('[role="alertdialog"]'), 'the question before opening the gateway to the network');
  assert.match(
    await desktop.textOf('[role="alertdialog"]'),
    /This exposes the gateway to everyone on your local network\./,
  );
  await press('Continue', '[role="alertdialog"]');
  // A machine whose route out is loopback (or that has none) has no address to offer the network.
  const outgoing = await outgoingAddress();
  const lanHost = outgoing && !/^(127|0)\./.test(outgoing) ? outgoing : null;
  // The restart may land on another port when a neighbour took the default one meanwhile.
  const [loopbackRow, lanRow] = await until(async () => {
    const shown = await addresses();
    const offered = shown[1] !== undefined && shown[1] !== '—';
    return shown.length === 2 && offered === Boolean(lanHost) && shown;
  }, 'the local network address');
  if (lanHost) assert.equal(lanRow, `http://${lanHost}:${new URL(loopbackRow).port}`);
  const lan = lanHost ? lanRow : loopbackRow;

  const shownToken = () => desktop.textOf('.token-line__value');
  assert.match(await shownToken(), /^•+$/, 'the token is hidden until revealed');
  await press('Reveal token');
  const token = await until(async () => {
    const shown = await shownToken();
    return !shown.includes('•') && shown;
  }, 'the revealed token');
  const whoami = (bearer) => fetch(`${lan}/v1/whoami`, { headers: { authorization: `Bearer ${bearer}` } });
  assert.equal((await whoami(token)).status, 200, 'a device on the network gets in with the shown token');
  await screenshot('remote-access-revealed');

  await press('Regenerate token');
  const renewed = await until(async () => {
    const shown = await shownToken();
    return shown !== token && !shown.includes('•') && shown;
  }, 'the new token');
  assert.ok(
    (await texts('.toast__text')).some((t) => t.includes('New token generated — existing clients must reconnect.')),
  );
  assert.equal((await whoami(token)).status, 401, 'the old token no longer gets in');
  assert.equal((await whoami(renewed)).status, 200);

  await screenshots('remote-access', async () => (await addresses()).length >= 2);
});

test('an offered update is installed from the notice and the application restarts as the new version', async () => {
  await go('/settings/general');
  // The check at start found nothing.
  await until(
    async () => (await execute(`return document.body.innerText`)).includes('Tamsu is up to date'),
    'the first check',
    60000,
  );
  assert.ok((await execute(`return document.body.innerText`)).includes('Current version 0.6.8'));

  const url = `http://127.0.0.1:${updateServer.address().port}/package.tar.gz`;
  offered = manifest('0.7.0', url, signatureOf(updatePackage, key));
  await press('Check for updates');
  const noticeLine = () => desktop.textOf('.update-notice .update-notice__line');
  await until(
    async () => (await noticeLine()) === 'Tamsu 0.7.0 is ready. Install it in one click: the app restarts on its own.',
    'the update notice',
  );
  assert.ok((await execute(`return document.body.innerText`)).includes('Version 0.7.0 is available'));
  // After each reload the check at start offers the update again.
  await screenshots('update-notice', () => desktop.exists('.update-notice'));

  await until(() => desktop.exists('.update-notice'), 'the notice after the last reload', 60000);
  await press('Update', '.update-notice');
  const downloading = await until(async () => {
    const line = await noticeLine();
    const share = /^Downloading the update… (\d+) %$/.exec(line ?? '');
    return share && Number(share[1]) > 0 && Number(share[1]) < 100 && line;
  }, 'the download progress in the notice');
  assert.ok(downloading);
  assert.ok(await desktop.exists('.update-notice__bar span[style*="width"]'), 'a bar at the known share');
  assert.equal(await desktop.exists('.update-notice__actions'), false, 'no buttons while downloading');
  await screenshot('update-downloading');

  releaseDownload();
  await until(() => existsSync(marker) && readFileSync(marker, 'utf8').split('\n').length > 2, 'the restart', 120000);
  const [version, argumentsLine] = readFileSync(marker, 'utf8').split('\n');
  assert.equal(version, '0.7.0', 'the new version started');
  assert.equal(argumentsLine, '--automation');
  assert.equal(readFileSync(join(installed, 'version.txt'), 'utf8'), '0.7.0');
});
