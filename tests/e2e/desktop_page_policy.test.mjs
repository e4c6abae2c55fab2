// Our page under its Content-Security-Policy in the real desktop window, driven through
// WebKitWebDriver: every screen and viewer loads within it, a script put into the page does not
// run, and documents made to run script in the page draw as text. The office files are written by
// python3 with Debian's document libraries.
// Usage: node desktop_page_policy.test.mjs <tamsu executable>   (needs a display)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test, { after, before } from 'node:test';
import { openWorkspaceWindow, until } from './desktop_session.mjs';

const [executable] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_page_policy.test.mjs <tamsu executable>');

const here = dirname(fileURLToPath(import.meta.url));
const home = mkdtempSync(join(tmpdir(), 'tamsu-policy-'));
let desktop;
let directory;

const execute = (script, args) => desktop.execute(script, args);

/** Starts recording the page's policy violations; the page keeps them until it is left. */
const recordViolations = () =>
  execute(`window.__violations = [];
    document.addEventListener('securitypolicyviolation', (event) =>
      window.__violations.push(event.effectiveDirective + ' ' + event.blockedURI));`);
const violations = () => execute('return window.__violations;');

/** Goes to an address of the page as its own links do, so the page and its recording stay. */
const go = (address) => desktop.go(address);

/** The text an office preview drew into its isolated page. */
const officeText = () =>
  execute(
    `return document.querySelector('.office-preview__host')?.shadowRoot?.querySelector('.page')?.textContent ?? '';`,
  );

before(async () => {
  // The maker's service is nowhere, as nothing here needs it.
  ({ desktop, directory } = await openWorkspaceWindow({ executable, home }));
  execFileSync('/usr/bin/python3', [join(here, '../../frontend/e2e/fixtures/office_files.py'), directory], {
    timeout: 60000,
  });
  execFileSync(
    '/usr/bin/python3',
    [join(here, '../../frontend/e2e/fixtures/office_files.py'), directory, '--hostile'],
    { timeout: 60000 },
  );
  writeFileSync(join(directory, 'notes.md'), '# Notes\n\nThe energy is given.\n\n```python\nprint(1)\n```\n');
  writeFileSync(join(directory, 'fit.py'), 'import math\nprint(math.pi)\n');
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a script put into the page does not run, and the policy reports it', async () => {
  await recordViolations();
  await execute(`const script = document.createElement('script');
    script.textContent = 'window.__inline = 1';
    document.head.append(script);
    const holder = document.createElement('div');
    holder.innerHTML = '<img src="data:," onerror="window.__handler = 1">';
    document.body.append(holder);`);
  await until(async () => (await violations()).length >= 2, 'the reported violations');
  assert.deepEqual(await execute('return [window.__inline ?? null, window.__handler ?? null];'), [null, null]);
});

test('every screen loads within the policy', async () => {
  await recordViolations();
  const screens = ['/skills', '/agents', '/notebooks', '/files', '/runs', '/projects', '/history', '/live'];
  const sections = ['general', 'appearance', 'models', 'memory', 'runtime', 'connectors', 'browser'];
  const shown = () => execute(`return document.getElementById('root').textContent;`);
  for (const screen of [...screens, ...sections.map((section) => `/settings/${section}`)]) {
    const before = await shown();
    await go(screen);
    // Each screen, lazy ones once their files are in, draws a text of its own.
    await until(async () => (await shown()) !== before, `the screen ${screen}`);
  }
  assert.deepEqual(await violations(), []);
});

test('viewers draw within the policy, and hostile documents as text', async () => {
  const view = async (path, drawn) => {
    await go('/detached?' + new URLSearchParams({ directory, path }).toString());
    await until(drawn, `the viewer of ${path}`, 60000);
  };
  await desktop.reload('', [], 'the reloaded front end');
  await recordViolations();
  await view('report.docx', async () => (await officeText()).includes('Thermal stability of sample A1'));
  await view('results.xlsx', async () => (await officeText()).includes('Melting points <by sample>'));
  await view('notes.md', () => execute(`return document.body.textContent.includes('The energy is');`));
  await view('fit.py', () => execute(`return document.body.textContent.includes('print(math.pi)');`));
  await view('hostile.docx', async () => (await officeText()).includes('Hostile report <img src=x'));
  assert.equal(
    await execute(`return document.querySelector('.office-preview__host').shadowRoot
      .querySelectorAll('iframe, script, [onerror]').length;`),
    0,
  );
  await view('hostile.xlsx', async () => (await officeText()).includes('Hostile cell <img src=x'));
  await view('hostile.pptx', async () => (await officeText()).includes('Hostile slide <img src=x'));
  assert.equal(await execute('return window.__hostile ?? null;'), null);
  assert.deepEqual(await violations(), []);
});
