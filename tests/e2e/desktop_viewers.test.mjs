// Office documents in the real desktop window, driven through WebKitWebDriver: a Word report and a
// workbook written by python3 with Debian's document libraries, each in the viewer window's page.
// Usage: node desktop_viewers.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test, { after, before } from 'node:test';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_viewers.test.mjs <tamsu executable> [screenshot folder]');

const here = dirname(fileURLToPath(import.meta.url));
const home = mkdtempSync(join(tmpdir(), 'tamsu-viewers-'));
let desktop;
let directory;

const execute = (script, args) => desktop.execute(script, args);

before(async () => {
  // The maker's service is nowhere, as these viewers need nothing of it.
  signIn(home);
  desktop = await openDesktopWindow({ executable, home });
  await until(() => desktop.pageReady(), 'the front end', 60000);
  await desktop.setSize(1440, 900);
  directory = (await desktop.invoke('workspace_path', {})).value;
  mkdirSync(directory, { recursive: true });
  execFileSync('/usr/bin/python3', [join(here, '../../frontend/e2e/fixtures/office_files.py'), directory], {
    timeout: 60000,
  });
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

/** Opens a workspace file in the page a separate viewer window shows. */
async function openViewer(path) {
  const query = new URLSearchParams({ directory, path }).toString();
  await execute('location.assign("/detached?" + arguments[0]);', [query]);
  await until(() => desktop.pageReady(), `the viewer of ${path}`, 60000);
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
  await desktop.screenshots(pictures, name, async () => {
    await until(ready, `${name} after a reload`, 60000);
    await new Promise((resolve) => setTimeout(resolve, 1500));
  });
}

test('a Word report and a workbook render in isolated pages', async () => {
  const report = async () => (await officeTexts('section')).join('').includes('Thermal stability of sample A1');
  await openViewer('report.docx');
  await until(report, 'the Word report', 60000);
  await screenshots('desktop-viewer-docx', report);
  await openViewer('results.xlsx');
  await until(async () => (await officeTexts('td')).includes('Melting points <by sample>'), 'the workbook', 60000);
});
