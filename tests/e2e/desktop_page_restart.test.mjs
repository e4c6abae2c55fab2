// The real desktop window whose page process is killed, as a crash or the system's memory limit
// would end it: the window loads the page again by itself and says so, and the draft typed into the
// composer is kept. The driver gives up its session when a page it drives ends, so the new page is
// heard through the debug log, and the draft in the next start of the application.
// Usage: node desktop_page_restart.test.mjs <tamsu executable>   (needs a display)
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import { dataFolder, openDesktopWindow, openWorkspaceWindow, until } from './desktop_session.mjs';

const [executable] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_page_restart.test.mjs <tamsu executable>');

const home = mkdtempSync(join(tmpdir(), 'tamsu-page-restart-'));
let desktop;
const logFile = join(dataFolder(home), 'debug.log');
const readLog = () => (existsSync(logFile) ? readFileSync(logFile, 'utf8') : '');

const execute = (script, args) => desktop.execute(script, args);

/** WebKit's web processes below the application the driver started. */
function webProcesses() {
  const parents = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), { parent: Number(fields[1]), command: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
    } catch {
      // ended meanwhile
    }
  }
  const below = (pid) => {
    for (let at = parents.get(pid)?.parent; at; at = parents.get(at)?.parent) if (at === desktop.driver.pid) return true;
    return false;
  };
  return [...parents].filter(([pid, { command }]) => command.startsWith('WebKitWebProces') && below(pid)).map(([pid]) => pid);
}

before(async () => {
  ({ desktop } = await openWorkspaceWindow({ executable, home }));
  await execute('localStorage.setItem("ruvo.onboarding.tour.v1", "1");');
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a page whose process is killed comes back with a notice and the draft typed into it', async () => {
  await desktop.go('/');
  await until(() => execute('return !!document.querySelector("textarea.composer__input");'), 'the composer');
  await desktop.typeInto('textarea.composer__input', 'Fit the Michaelis constant');
  await until(
    () =>
      execute(
        'return Object.keys(localStorage).some((key) => key.startsWith("ruvo.composer.draft.v2:") && localStorage.getItem(key).includes("Fit the Michaelis constant"));',
      ),
    'the draft kept',
  );
  const pages = webProcesses();
  assert.ok(pages.length > 0, 'no web process below the application');
  for (const pid of pages) process.kill(pid, 'SIGKILL');
  await until(() => /page reloaded after its process ended/.test(readLog()), 'the page back with its notice');

  await desktop.close();
  desktop = await openDesktopWindow({ executable, home });
  await until(
    async () =>
      (await execute('return document.querySelector("textarea.composer__input")?.value ?? null;')) ===
      'Fit the Michaelis constant',
    'the draft in the composer again',
  );
});
