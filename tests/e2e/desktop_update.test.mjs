// The update flow of the real desktop application against an update server on loopback, with a
// key pair made here (never a key of the product): check, download with progress, a package
// signed with another key, then install and restart into the new version.
// Usage: node desktop_update.test.mjs <tamsu executable>   (needs a display: run under xvfb-run)
import { execFileSync, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  linkSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { makeKey, manifest as signedManifest, signatureOf } from './update_signing.mjs';
import { endDriverSession, until } from './desktop_session.mjs';
import { freePort, webdriverRequest } from './webdriver_client.mjs';

const executable = process.argv[2];
if (!executable) throw new Error('usage: desktop_update.test.mjs <tamsu executable>');

const root = mkdtempSync(join(tmpdir(), 'tamsu-update-'));
const installed = join(root, 'install', 'app');
const home = join(root, 'home');
const runtime = join(root, 'run');
const marker = join(root, 'restarted.txt');
let driver;
let base;
let session;
let server;
let serverUrl;
// What the update server offers: a manifest text, or null for "204 No Content".
let offered = null;

const manifest = (version, path, signature) => signedManifest(version, serverUrl + path, signature);

// The new version's application folder: its program records, when it starts, whether any copy
// still held the single-instance lock, its arguments and the version beside it.
function makePackage() {
  const contents = join(root, 'package');
  mkdirSync(contents, { recursive: true });
  writeFileSync(
    join(contents, 'tamsu'),
    `#!/bin/sh
lock="$XDG_RUNTIME_DIR/org.tamsu.rudariv-sim.lock"
if flock -n "$lock" true; then hold=free; else hold=held; fi
printf '%s\\n%s\\n%s\\n' "$hold" "$*" "$(cat "$(dirname "$0")/version.txt")" > "${marker}"
`,
  );
  chmodSync(join(contents, 'tamsu'), 0o755);
  writeFileSync(join(contents, 'version.txt'), '0.7.0');
  // Bytes that do not compress, so that the download comes in many pieces.
  writeFileSync(join(contents, 'program.bin'), randomBytes(512 * 1024));
  execFileSync('tar', ['-czf', join(root, 'package.tar.gz'), '-C', contents, '.']);
  return readFileSync(join(root, 'package.tar.gz'));
}

const key = makeKey();
const otherKey = makeKey();
let updatePackage;

function webdriver(method, path, body) {
  return webdriverRequest(base, method, path, body);
}

function invoke(name, args = {}) {
  return webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      window.__TAMSU__.invoke(arguments[0], arguments[1]).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error }));`,
    args: [name, args],
  });
}

function inPage(script) {
  return webdriver('POST', `/session/${session}/execute/sync`, { script, args: [] });
}

const installedNames = () => readdirSync(installed).sort();

before(async () => {
  mkdirSync(installed, { recursive: true });
  mkdirSync(home);
  mkdirSync(runtime, { mode: 0o700 });
  try {
    linkSync(executable, join(installed, 'tamsu'));
  } catch {
    copyFileSync(executable, join(installed, 'tamsu'));
    chmodSync(join(installed, 'tamsu'), 0o755);
  }
  writeFileSync(join(installed, 'version.txt'), '0.6.8');
  updatePackage = makePackage();

  server = createHttpServer((request, response) => {
    if (request.url === '/latest.json') {
      if (offered === null) response.writeHead(204).end();
      else response.writeHead(200, { 'content-type': 'application/json' }).end(offered);
      return;
    }
    if (request.url === '/package.tar.gz') {
      response.writeHead(200, { 'content-length': updatePackage.length });
      // In pieces with pauses, as a real download arrives.
      let sent = 0;
      const next = () => {
        if (sent >= updatePackage.length) return response.end();
        response.write(updatePackage.subarray(sent, sent + 64 * 1024));
        sent += 64 * 1024;
        setTimeout(next, 30);
      };
      return next();
    }
    response.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  serverUrl = `http://127.0.0.1:${server.address().port}`;

  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: home,
      XDG_RUNTIME_DIR: runtime,
      XDG_DATA_HOME: '',
      XDG_CONFIG_HOME: '',
      TAMSU_UPDATER_ENDPOINT: `${serverUrl}/latest.json`,
      TAMSU_UPDATER_PUBKEY: key.configured,
    },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  await until(async () => (await webdriver('GET', '/status')).ready, 'the driver');
  const created = await webdriver('POST', '/session', {
    capabilities: {
      alwaysMatch: {
        'webkitgtk:browserOptions': { binary: join(installed, 'tamsu'), args: ['--automation'] },
      },
    },
  });
  session = created.sessionId;
  await until(
    async () => (await inPage("return document.readyState === 'complete' && !!window.__TAMSU__")) === true,
    'the front end',
  );
});

after(async () => {
  if (driver) await endDriverSession(driver, async () => session && webdriver('DELETE', `/session/${session}`));
  server?.close();
  rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('no update while the server offers none or the running version', async () => {
  offered = null;
  assert.deepEqual(await invoke('plugin:updater|check'), { ok: true, value: null });
  offered = manifest('0.6.8', '/package.tar.gz', signatureOf(updatePackage, key));
  assert.deepEqual(await invoke('plugin:updater|check'), { ok: true, value: null });
});

test('a package signed with another key is refused and nothing is replaced', async () => {
  offered = manifest('0.7.0', '/package.tar.gz', signatureOf(updatePackage, otherKey));
  const checked = await invoke('plugin:updater|check');
  assert.equal(checked.ok, true, JSON.stringify(checked));
  const downloaded = await invoke('plugin:updater|download_and_install', { rid: checked.value.rid });
  assert.deepEqual(downloaded, { ok: false, error: 'the update is signed with another key' });
  assert.deepEqual(installedNames(), ['tamsu', 'version.txt']);
  assert.equal(readFileSync(join(installed, 'version.txt'), 'utf8'), '0.6.8');
  assert.deepEqual(readdirSync(join(root, 'install')), ['app'], 'nothing is left beside it');
  assert.deepEqual(await invoke('plugin:resources|close', { rid: checked.value.rid }), { ok: true, value: null });
});

test('an update downloads with progress, installs in place and restarts as the new version', async () => {
  offered = manifest('0.7.0', '/package.tar.gz', signatureOf(updatePackage, key));
  const checked = await invoke('plugin:updater|check');
  assert.equal(checked.ok, true, JSON.stringify(checked));
  const { rid, ...update } = checked.value;
  assert.deepEqual(update, {
    currentVersion: '0.6.8',
    version: '0.7.0',
    date: '2026-12-01T10:00:00Z',
    body: 'Faster previews',
  });

  await inPage(`window.updateEvents = [];
    window.__TAMSU__.listen('updater:download-progress', (event) => window.updateEvents.push(event));`);
  assert.deepEqual(await invoke('plugin:updater|install', { rid }), {
    ok: false,
    error: 'the update has not been downloaded',
  });
  assert.deepEqual(await invoke('plugin:updater|download', { rid }), { ok: true, value: null });
  await until(async () => (await inPage('return window.updateEvents.at(-1)?.event')) === 'Finished', 'Finished');
  const events = await inPage('return window.updateEvents');
  assert.deepEqual(events[0], { rid, event: 'Started', data: { contentLength: updatePackage.length } });
  const progress = events.filter((event) => event.event === 'Progress');
  assert.ok(progress.length > 1, 'the progress follows the download');
  assert.equal(
    progress.reduce((sum, event) => sum + event.data.chunkLength, 0),
    updatePackage.length,
  );
  assert.equal(readFileSync(join(installed, 'version.txt'), 'utf8'), '0.6.8', 'a download installs nothing');

  assert.deepEqual(await invoke('plugin:updater|install', { rid }), { ok: true, value: null });
  assert.equal(readFileSync(join(installed, 'version.txt'), 'utf8'), '0.7.0');
  assert.deepEqual(readdirSync(join(root, 'install')), ['app'], 'nothing is left beside it');

  // The page may not hear the answer: the application ends for the restart.
  invoke('plugin:process|restart').catch(() => {});
  await until(() => existsSync(marker) && readFileSync(marker, 'utf8').split('\n').length > 3, 'the restart');
  const [hold, argumentsLine, version] = readFileSync(marker, 'utf8').split('\n');
  assert.equal(hold, 'free', 'the old copy had let the single-instance lock go before the new one started');
  assert.equal(argumentsLine, '--automation', 'the new copy starts with the same arguments');
  assert.equal(version, '0.7.0');
});
