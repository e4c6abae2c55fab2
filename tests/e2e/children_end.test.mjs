// The real desktop application with a real agent server: however the application ends, the
// server ends with it. A polite signal runs the ordered stop (seen by the agent browser's close
// command, played by the fake beside the executable); a kill leaves the ending to the system.
// Usage: node children_end.test.mjs <tamsu executable> <fakes folder>   (needs a display)
import { execFileSync, spawn } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  linkSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmSync,
  symlinkSync,
} from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { until } from './desktop_session.mjs';
import { freePort } from './webdriver_client.mjs';

const [executable, fakes] = process.argv.slice(2);
if (!executable || !fakes)
  throw new Error('usage: children_end.test.mjs <tamsu executable> <fakes folder>');

// The application as it ships, with the fake agent browser beside it.
let install;
let installed;

before(() => {
  const folder = dirname(resolve(executable));
  install = mkdtempSync(join(folder, '..', 'children-end-'));
  for (const name of readdirSync(folder)) {
    if (name === basename(executable)) continue;
    symlinkSync(join(folder, name), join(install, name));
  }
  installed = join(install, basename(executable));
  try {
    linkSync(executable, installed);
  } catch {
    copyFileSync(executable, installed);
    chmodSync(installed, 0o755);
  }
  rmSync(join(install, 'agent-browser'), { force: true });
  symlinkSync(join(fakes, 'agent-browser'), join(install, 'agent-browser'));
});

after(() => rmSync(install, { recursive: true, force: true }));

// Every process we can read: its pid, state, parent and program.
function processes() {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      found.push({
        pid: Number(name),
        state: fields[0],
        ppid: Number(fields[1]),
        exe: readlinkSync(`/proc/${name}/exe`),
        cmdline: readFileSync(`/proc/${name}/cmdline`, 'utf8').split('\0').join(' ').trim(),
      });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

// Gone, or a zombie that only waits for whoever adopted it.
function ended(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z');
  } catch {
    return true;
  }
}

// Starts the application through the driver in a fresh home and has it start its agent server;
// `env` reaches the application.
async function startWithAgentServer(env = {}) {
  const home = mkdtempSync(join(tmpdir(), 'tamsu-children-'));
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: '',
      XDG_CONFIG_HOME: '',
      XDG_RUNTIME_DIR: home,
      TAMSU_FAKE_AGENT_BROWSER_LOG: join(home, 'agent-browser.txt'),
      ...env,
    },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  const webdriver = async (method, path, body) => {
    const response = await fetch(base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  // The running copy of the application: the one whose parent is not a copy too (its own watcher
  // of its children runs the same executable, below it).
  const application = () => {
    const copies = processes().filter((entry) => entry.exe === installed && !ended(entry.pid));
    return copies.find((entry) => !copies.some((other) => other.pid === entry.ppid));
  };
  // Whatever happens from here on, nothing of this start outlives its case.
  const finish = () => {
    for (const left of leftovers()) process.kill(left.pid, 'SIGKILL');
    // An application that did not end would be taken for the next test's.
    const app = application();
    if (app) process.kill(app.pid, 'SIGKILL');
    driver.kill('SIGKILL');
    rmSync(home, {
      recursive: true,
      force: true,
      maxRetries: 10,
      retryDelay: 200,
    });
  };
  try {
    await until(async () => (await webdriver('GET', '/status')).ready, 'the driver', 120000);
    const { sessionId } = await webdriver('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': {
            binary: installed,
            args: ['--automation'],
          },
        },
      },
    });
    await until(
      async () =>
        (await webdriver('POST', `/session/${sessionId}/execute/sync`, {
          script: 'return !!window.__TAMSU__',
          args: [],
        })) === true,
      'the front end',
      60000,
    );
    const started = await webdriver('POST', `/session/${sessionId}/execute/async`, {
      script: `const done = arguments[arguments.length - 1];
        window.__TAMSU__.invoke('start_runtime', {}).then((value) => done({ ok: true, value }),
          (error) => done({ ok: false, error }));`,
      args: [],
    });
    assert.equal(started.ok, true, JSON.stringify(started));

    const app = application();
    assert.ok(app, 'the application runs');
    const server = processes().find(
      (entry) => entry.ppid === app.pid && basename(entry.exe) === 'opencode',
    );
    assert.ok(server, 'the application started its agent server');
    const invoke = async (command, args) => {
      const answer = await webdriver('POST', `/session/${sessionId}/execute/async`, {
        script: `const done = arguments[arguments.length - 1];
          window.__TAMSU__.invoke(arguments[0], arguments[1]).then((value) => done({ ok: true, value }),
            (error) => done({ ok: false, error: String(error) }));`,
        args: [command, args],
      });
      assert.equal(answer.ok, true, `${command}: ${JSON.stringify(answer)}`);
      return answer.value;
    };
    return { home, app: app.pid, server: server.pid, invoke, finish };
  } catch (error) {
    finish();
    throw error;
  }
}

// Marks of the grandchildren started below: each sleeps for a time no other process uses, with
// this test's pid as its fraction, so that the same test of a run beside this one is not counted.
const marks = {
  'a terminal job': `sleep 7101.${process.pid}`,
  'a command that left its shell for a session of its own, as the agent server runs them':
    `sleep 7102.${process.pid}`,
  "a kernel's subprocess": `sleep 7103.${process.pid}`,
};

function leftovers() {
  const wanted = Object.values(marks);
  return processes().filter((entry) => wanted.includes(entry.cmdline) && !ended(entry.pid));
}

// Starts, below the application, processes that its own children started and do not wait for.
async function startGrandchildren(run) {
  await run.invoke('terminal_open', {
    id: 'grandchildren',
    cwd: null,
    cols: 80,
    rows: 24,
  });
  await run.invoke('terminal_write', {
    id: 'grandchildren',
    data: `${marks['a terminal job']} &\nsetsid -f ${Object.values(marks)[1]}\n`,
  });
  await run.invoke('kernel_execute', {
    code: `import subprocess\nsubprocess.Popen("${marks["a kernel's subprocess"]}".split(), start_new_session=True)\n`,
    language: 'python',
    notebook: null,
    root: null,
  });
  await until(() => leftovers().length === 3, 'the grandchildren to run', 120000);
  // The application's supervisor notes what runs below it a few times a second; only what began
  // since its last look is beyond it, so the test goes on once every grandchild has run past that.
  await until(
    () => leftovers().every((entry) => ageOf(entry.pid) >= 1),
    'the grandchildren to be noted',
    120000,
  );
}

const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// Seconds since the process started.
function ageOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const started = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]) / ticksPerSecond;
  return Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) - started;
}

async function expectNoGrandchildren() {
  try {
    await until(() => leftovers().length === 0, 'every grandchild to end', 10000);
  } catch {
    const names = Object.keys(marks);
    const left = leftovers().map((entry) => names[Object.values(marks).indexOf(entry.cmdline)]);
    assert.fail(`still running 10 s after the application ended: ${left.join(', ')}`);
  }
}

// How many windows of the application the display has (its picker is one of them).
function applicationWindows() {
  const tree = execFileSync('xwininfo', ['-root', '-children'], {
    encoding: 'utf8',
  });
  return tree.split('\n').filter((line) => line.includes(`("${basename(installed)}"`)).length;
}

// The close commands logged so far; a line still being written (no line end yet) is not one.
function closeCalls(home) {
  const log = join(home, 'agent-browser.txt');
  return existsSync(log)
    ? readFileSync(log, 'utf8')
        .split('\n')
        .slice(0, -1)
        .filter((line) => line.startsWith('--namespace'))
    : [];
}

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  test(`${signal} stops the application in order and its agent server with it`, async () => {
    const run = await startWithAgentServer();
    try {
      await startGrandchildren(run);
      process.kill(run.app, signal);
      await until(() => ended(run.server), 'the agent server to end', 120000);
      await until(() => ended(run.app), 'the application to end', 120000);
      await expectNoGrandchildren();
      // The close command runs after we have gone: its line may not be written yet.
      const both = [
        '--namespace veyra-desktop close --all',
        '--namespace veyra-desktop close --all',
      ];
      await until(
        () => JSON.stringify(closeCalls(run.home)) === JSON.stringify(both),
        'both close commands to be logged whole',
        60000,
      ).catch(() => assert.deepEqual(closeCalls(run.home), both));
    } finally {
      run.finish();
    }
  });
}

test('SIGTERM ends the application within 5 s while a folder picker is open', async () => {
  const run = await startWithAgentServer();
  try {
    const before = applicationWindows();
    // Not awaited: the picker stays open until the user answers it.
    run.invoke('pick_folder', {}).catch(() => {});
    await until(() => applicationWindows() > before, 'the folder picker to open', 120000);
    process.kill(run.app, 'SIGTERM');
    await until(() => ended(run.app), 'the application to end', 5000);
  } finally {
    run.finish();
  }
});

test('SIGTERM ends the application within 5 s while an update check waits on a silent server', async () => {
  // It takes the connection and never answers.
  const held = [];
  const silent = createServer((socket) => held.push(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  let run;
  try {
    run = await startWithAgentServer({
      TAMSU_UPDATER_ENDPOINT: `http://127.0.0.1:${silent.address().port}/latest.json`,
    });
    run.invoke('plugin:updater|check', {}).catch(() => {});
    await until(() => held.length > 0, 'the update check to reach the server', 120000);
    process.kill(run.app, 'SIGTERM');
    await until(() => ended(run.app), 'the application to end', 5000);
  } finally {
    run?.finish();
    for (const socket of held) socket.destroy();
    silent.close();
  }
});

test('a killed application leaves no agent server behind', async () => {
  const run = await startWithAgentServer();
  try {
    await startGrandchildren(run);
    process.kill(run.app, 'SIGKILL');
    await until(() => ended(run.server), 'the agent server to end', 120000);
    await expectNoGrandchildren();
    assert.deepEqual(closeCalls(run.home), [], 'a kill runs no stop sequence');
  } finally {
    run.finish();
  }
});
