// Office documents in the real desktop window, driven through WebKitWebDriver: a Word report and a
// workbook written by python3 with Debian's document libraries, each in the viewer window's page.
// Usage: node desktop_viewers.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openWorkspaceWindow, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_viewers.test.mjs <tamsu executable> [screenshot folder]');

const here = dirname(fileURLToPath(import.meta.url));
const home = mkdtempSync(join(tmpdir(), 'tamsu-viewers-'));
let desktop;
let directory;

const execute = (script, args) => desktop.execute(script, args);

before(async () => {
  // The maker's service is nowhere, as these viewers need nothing of it.
  ({ desktop, directory } = await openWorkspaceWindow({ executable, home }));
  execFileSync('/usr/bin/python3', [join(here, '../../frontend/e2e/fixtures/office_files.py'), directory], {
    timeout: 60000,
  });
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const openViewer = (path) => desktop.openViewer(directory, path);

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
    await desktop.settled();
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

// A Word file of a few hundred kilobytes whose document part inflates to 200 MB of blanks.
const PADDED_DOCX = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    with z.open("word/document.xml", "w") as part:
        block = b" " * (1 << 20)
        for _ in range(200):
            part.write(block)
`;

/** The page processes of the window: WebKit's web processes below the driver's application. */
function webProcesses() {
  const parents = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parents.set(Number(name), { parent: Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]), command: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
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

const statusKilobytes = (pid, field) =>
  Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? NaN);

test('an office file that inflates past its cap is refused before the page spends the memory', async () => {
  execFileSync('/usr/bin/python3', ['-c', PADDED_DOCX, join(directory, 'padded.docx')], { timeout: 120000 });
  // The viewer's page is open already, so the padded file is read by the same web process.
  await openViewer('report.docx');
  const pages = webProcesses();
  assert.ok(pages.length > 0, 'no web process found');
  const before = new Map(pages.map((pid) => [pid, statusKilobytes(pid, 'VmRSS')]));
  // The peak resident size starts again from the present one.
  for (const pid of pages) writeFileSync(`/proc/${pid}/clear_refs`, '5');
  await openViewer('padded.docx');
  assert.deepEqual(webProcesses().sort(), pages.sort(), 'the file was opened in the same web process');
  await until(
    async () => /too large to preview/.test((await desktop.textOf('.office-preview__status--error')) ?? ''),
    'the refusal',
    60000,
  );
  const grown = Math.max(...pages.map((pid) => statusKilobytes(pid, 'VmHWM') - before.get(pid))) / 1024;
  assert.ok(grown < 100, `the page grew by ${Math.round(grown)} MB at its peak`);
});
