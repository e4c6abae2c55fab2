// Sign-in confirmation to a usable home screen in the real desktop window, against the agent
// server's own start to its first authenticated answer (`opencode serve` by hand in a prepared
// folder), in interleaved rounds; prints the medians, their ratio, and where the window's time went
// by the application's debug log.
// Usage: scripts/with-virtual-display.sh node bench/bench_sign_in_to_usable.mjs <tamsu executable>
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { dataFolder, openDesktopWindow, until } from '../tests/e2e/desktop_session.mjs';
import { freePort } from '../tests/e2e/webdriver_client.mjs';

const ROUNDS = 3;
const executable = process.argv[2] && resolve(process.argv[2]);
if (!executable) throw new Error('usage: bench_sign_in_to_usable.mjs <tamsu executable>');
const agentServer = join(dirname(executable), 'opencode');
const fakes = join(import.meta.dirname, '../tests/fakes');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/** The maker's service on loopback: the device code is confirmed at its first poll. */
async function startService() {
  const service = { confirmedAt: 0 };
  const server = createServer((request, response) => {
    request.resume();
    request.on('end', () => {
      const answer = (status, value) =>
        response.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(value));
      if (request.url === '/api/desktop/device/start')
        return answer(200, {
          device_code: 'device-bench',
          user_code: 'BNCH-0001',
          verification_uri: 'https://tamsu.example/device',
          verification_uri_complete: 'https://tamsu.example/device?code=BNCH-0001',
          expires_in: 600,
          interval: 1,
        });
      if (request.url === '/api/desktop/device/poll') {
        service.confirmedAt = Date.now();
        return answer(200, { access_token: 'token-bench', lab_id: 'lab-1', lab_name: 'Bench Lab' });
      }
      answer(404, { error: 'not_found' });
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { service, url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

/** Milliseconds from confirmation to the home screen, and the debug log's marks against it. */
async function windowRound(round) {
  const home = mkdtempSync(join(tmpdir(), `tamsu-bench-sign-in-${round}-`));
  const { service, url, close } = await startService();
  // The confirmation page would open in a browser: the stand-in opener only notes it.
  const window = await openDesktopWindow({
    executable,
    home,
    serviceUrl: url,
    env: { PATH: `${fakes}:${process.env.PATH}`, TAMSU_FAKE_OPENER_LOG: join(home, 'opened.txt') },
  });
  try {
    const button = `[...document.querySelectorAll('button')].find((b) => b.textContent === 'Sign in with Tamsu')`;
    await until(() => window.execute(`return !!${button};`), 'the sign-in screen');
    await window.execute(`
      new MutationObserver((_, observer) => {
        if (!document.querySelector('.starters')) return;
        window.__usableAt = performance.timeOrigin + performance.now();
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true });
      ${button}.click();`);
    const usableAt = await until(() => window.execute('return window.__usableAt ?? null;'), 'the home screen', 300000);
    const log = readFileSync(join(dataFolder(home), 'debug.log'), 'utf8');
    const mark = (text) => Number(new RegExp(`^(\\d+) ${text}`, 'm').exec(log)?.[1] ?? NaN);
    const confirmed = service.confirmedAt;
    return {
      total: usableAt - confirmed,
      parts: {
        'confirmation to the agent asked for': mark('bootstrap: starting bundled runtime') - confirmed,
        'start_runtime (launch)': mark('bootstrap: runtime at') - mark('bootstrap: starting bundled runtime'),
        'launch to connected': mark('connect OK') - mark('bootstrap: runtime at'),
        'connected to home drawn': usableAt - mark('connect OK'),
      },
    };
  } finally {
    await window.close();
    close();
    rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

/** Milliseconds from spawning the agent server by hand to its first authenticated answer. */
async function directRound(round) {
  const folder = mkdtempSync(join(tmpdir(), `tamsu-bench-serve-${round}-`));
  const environment = { ...process.env, OPENCODE_SERVER_PASSWORD: 'bench' };
  for (const [name, sub] of [
    ['XDG_CONFIG_HOME', 'xdg-config'],
    ['XDG_DATA_HOME', 'xdg-data'],
    ['XDG_CACHE_HOME', 'xdg-cache'],
    ['XDG_STATE_HOME', 'xdg-state'],
  ]) {
    mkdirSync(join(folder, sub), { recursive: true });
    environment[name] = join(folder, sub);
  }
  mkdirSync(join(folder, 'workspace'));
  const port = await freePort();
  const started = Date.now();
  const server = spawn(agentServer, ['serve', '--hostname', '127.0.0.1', '--port', String(port)], {
    cwd: join(folder, 'workspace'),
    env: environment,
    stdio: 'ignore',
    detached: true,
  });
  try {
    const authorization = `Basic ${Buffer.from('opencode:bench').toString('base64')}`;
    await until(
      async () => (await fetch(`http://127.0.0.1:${port}/path`, { headers: { authorization } })).status === 200,
      'the agent server',
      300000,
    );
    return Date.now() - started;
  } finally {
    process.kill(-server.pid, 'SIGKILL');
    await new Promise((resolve) => (server.exitCode === null ? server.once('exit', resolve) : resolve()));
    rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

if (!existsSync(agentServer)) throw new Error(`no agent server beside ${executable}`);
const windows = [];
const directs = [];
for (let round = 0; round < ROUNDS; round++) {
  windows.push(await windowRound(round));
  directs.push(await directRound(round));
}
const usable = median(windows.map((round) => round.total));
const direct = median(directs);
const line = (name, ms, ratio) =>
  console.log(`${name.padEnd(40)} ${ms.toFixed(0).padStart(8)} ms${ratio === undefined ? '' : `  ${ratio.toFixed(2)}x`}`);
line('sign-in confirmation to usable', usable, usable / direct);
line('  against: opencode serve to first 200', direct);
for (const name of Object.keys(windows[0].parts))
  line(`  ${name}`, median(windows.map((round) => round.parts[name])));
