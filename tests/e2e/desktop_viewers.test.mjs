// Office documents in the real desktop window, driven through WebKitWebDriver: a Word report and a
// workbook written by python3 with Debian's document libraries, each in the viewer window's page.
// Usage: node desktop_viewers.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test, { after, before } from 'node:test';
import { freePort, webdriverRequest } from './webdriver_client.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_viewers.test.mjs <tamsu executable> [screenshot folder]');

const here = dirname(fileURLToPath(import.meta.url));
const home = mkdtempSync(join(tmpdir(), 'tamsu-viewers-'));
let driver;
let base;
let session;
let directory;

const webdriver = (method, path, body) => webdriverRequest(base, method, path, body);
const execute = (script, args = []) =>
  webdriver('POST', `/session/${session}/execute/sync`, { script, args });
const invoke = (name, args) =>
  webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      window.__TAMSU__.invoke(arguments[0], arguments[1]).then(
        (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    args: [name, args],
  });

async function until(condition, what, limitMs = 60000) {
  const deadline = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

const pageReady = () =>
  execute(`return document.readyState === 'complete' && !!window.__TAMSU__ &&
           document.getElementById('root').childElementCount > 0;`);

before(async () => {
  // A computer signed in earlier, so the window opens on the application; the maker's service is
  // nowhere (port 9 of loopback), as these viewers need nothing of it.
  const runtime = join(home, '.local/share/org.tamsu.rudariv/runtime');
  mkdirSync(runtime, { recursive: true });
  writeFileSync(
    join(runtime, 'tamsu-device.json'),
    JSON.stringify({ access_token: 'token-e2e', lab_id: 'lab-1', lab_name: 'Growth Lab' }),
  );
  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: '', XDG_CONFIG_HOME: '', TAMSU_BASE_URL: 'http://127.0.0.1:9' },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  await until(async () => (await webdriver('GET', '/status')).ready, 'the driver');
  const created = await webdriver('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] } },
    },
  });
  session = created.sessionId;
  await until(pageReady, 'the front end');
  await webdriver('POST', `/session/${session}/window/rect`, { width: 1440, height: 900 });
  const workspace = (await invoke('workspace_path', {})).value;
  mkdirSync(workspace, { recursive: true });
  execFileSync('/usr/bin/python3', [join(here, '../../frontend/e2e/fixtures/office_files.py'), workspace], {
    timeout: 60000,
  });

  directory = workspace;
});

after(async () => {
  if (session) await webdriver('DELETE', `/session/${session}`).catch(() => {});
  driver?.kill();
  rmSync(home, { recursive: true, force: true });
});

/** Opens a workspace file in the page a separate viewer window shows. */
async function openViewer(path) {
  const query = new URLSearchParams({ directory, path }).toString();
  await execute('location.assign("/detached?" + arguments[0]);', [query]);
  await until(pageReady, `the viewer of ${path}`);
}

/** Texts inside the isolated page of the office preview. */
const officeTexts = (css) =>
  execute(
    `const host = document.querySelector('.office-preview__host');
     return Array.from(host?.shadowRoot?.querySelectorAll(arguments[0]) ?? []).map((element) => element.textContent);`,
    [css],
  );

async function screenshots(name, ready) {
  if (!pictures) return;
  mkdirSync(pictures, { recursive: true });
  for (const theme of ['light', 'dark']) {
    await execute('localStorage.setItem("ruvo.theme.v2", arguments[0]); location.reload();', [theme]);
    await until(pageReady, 'the reloaded page');
    for (const [width, height] of [
      [1440, 900],
      [1000, 640],
    ]) {
      await webdriver('POST', `/session/${session}/window/rect`, { width, height });
      await until(ready, `${name} after a reload`);
      await new Promise((resolve) => setTimeout(resolve, 1500));
      const png = Buffer.from(await webdriver('GET', `/session/${session}/screenshot`), 'base64');
      writeFileSync(join(pictures, `${name}-${theme}-${width}x${height}.png`), png);
    }
  }
  await execute('localStorage.setItem("ruvo.theme.v2", "light");');
  await webdriver('POST', `/session/${session}/window/rect`, { width: 1440, height: 900 });
}

test('a Word report and a workbook render in isolated pages', async () => {
  const report = async () => (await officeTexts('section')).join('').includes('Thermal stability of sample A1');
  await openViewer('report.docx');
  await until(report, 'the Word report');
  await screenshots('desktop-viewer-docx', report);
  await openViewer('results.xlsx');
  await until(async () => (await officeTexts('td')).includes('Melting points <by sample>'), 'the workbook');
});
