// Files built to take a viewer down, in the real desktop window driven through WebKitWebDriver
// (hostile_files.py writes them): Markdown nested 10,000 levels deep and a 20 KB nested quote show
// as written with the reason, the window still answering; a PDF's oversize image and the pages a
// long PDF leaves out are said in the view.
// Usage: node desktop_bounded_views.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openWorkspaceWindow, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_bounded_views.test.mjs <tamsu executable> [screenshot folder]');

const here = dirname(fileURLToPath(import.meta.url));
const home = mkdtempSync(join(tmpdir(), 'tamsu-bounded-'));
// A generous ceiling for "at once": unbounded, a nested quote froze this view for 40 s.
const DRAWN_WITHIN_MS = 10000;
let desktop;
let directory;

const execute = (script, args) => desktop.execute(script, args);

before(async () => {
  ({ desktop, directory } = await openWorkspaceWindow({ executable, home }));
  execFileSync('/usr/bin/python3', [join(here, 'hostile_files.py'), directory], { timeout: 300000 });
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

async function screenshots(name, ready) {
  if (!pictures) return;
  await desktop.screenshots(pictures, name, async () => {
    await until(ready, `${name} after a reload`, 60000);
    await desktop.settled();
  });
}

const asWritten = (bottom) =>
  execute(
    `const shown = document.querySelector('.markdown-document [data-as-written]');
     return !!shown && shown.querySelector('pre').textContent.includes(arguments[0]) &&
       shown.querySelector('[role="note"]').textContent.includes('nests more than 64 levels deep');`,
    [bottom],
  );

for (const [file, bottom] of [
  ['deep-list.md', 'bottom of the list'],
  ['deep-quote.md', 'bottom of the quote'],
  ['nested-quote.md', '> level 199'],
]) {
  test(`${file} shows as written, saying why, and the window goes on`, async () => {
    const started = Date.now();
    await desktop.openViewer(directory, file);
    await until(() => asWritten(bottom), `${file} as written`, 60000);
    assert.ok(Date.now() - started < DRAWN_WITHIN_MS, `${file} took ${Date.now() - started} ms`);
    // The page still answers: a script runs and the Code tab shows the source.
    await desktop.clickText('[role="tab"]', 'Code');
    await until(async () => ((await desktop.textOf('.code-view')) ?? '').includes(bottom), `${file} source`);
    if (file === 'nested-quote.md') {
      await desktop.clickText('[role="tab"]', 'Preview');
      await until(() => asWritten(bottom), `${file} as written again`);
      await screenshots('desktop-markdown-as-written', () => asWritten(bottom));
    }
  });
}

const pdfText = () =>
  execute(`return [...document.querySelectorAll('[role="note"], [role="status"]')].map((e) => e.textContent).join('\\n');`);

test('a PDF says which image and which pages it leaves out', async () => {
  await desktop.openViewer(directory, 'huge-image.pdf');
  const oversize = async () => (await pdfText()).includes('1 image larger than 16.8 megapixels is left out');
  await until(oversize, 'the oversize image notice', 60000);
  const drawn = () => execute(`return !!document.querySelector('.pdf-pages__page[data-drawn]');`);
  await until(drawn, 'the page without its image', 60000);
  await screenshots('desktop-pdf-oversize-image', oversize);

  await desktop.openViewer(directory, 'sixty-pages.pdf');
  const leftOut = async () => (await pdfText()).includes('Showing 50 of 60 pages.');
  await until(leftOut, 'the left-out pages', 60000);
  await screenshots('desktop-pdf-left-out', leftOut);
  // The pictures reload the page.
  await until(leftOut, 'the left-out pages after the pictures', 60000);
  assert.ok(await desktop.clickText('button', 'Show 10 more pages'));
  const laidOut = () => execute(`return document.querySelectorAll('.pdf-pages__page').length;`);
  await until(async () => (await laidOut()) === 60, 'all sixty pages laid out').catch(async (error) => {
    throw new Error(`${error.message}: ${await laidOut()} pages, ${await pdfText()}`);
  });
  assert.equal(await leftOut(), false);
});
