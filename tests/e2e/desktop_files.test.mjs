// The Files screen of the real desktop window with a researcher's everyday files, driven through
// WebKitWebDriver: a sequencing run's FASTQ of about 25 MB shows its top, scrolls and lets another
// file open while the page keeps answering within a second, and a notebook opens in the notebook
// editor rather than as its JSON.
// Usage: node desktop_files.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openWorkspaceWindow, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_files.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-files-'));
let desktop;
const execute = (script, args = []) => desktop.execute(script, args);

// Reads of 150 bases, four lines each; the back end reads files up to 25 MiB.
const READS = 78000;
function fastq() {
  const bases = 'ACGT';
  const records = [];
  for (let read = 1; read <= READS; read += 1) {
    let sequence = '';
    for (let at = 0; at < 150; at += 1) sequence += bases[(read * 7 + at * 13) % 4];
    records.push(`@run7:lane2:read${read}\n${sequence}\n+\n${'I'.repeat(150)}\n`);
  }
  return records.join('');
}

const NOTEBOOK = {
  cells: [
    { cell_type: 'markdown', metadata: {}, source: ['# Growth curves'] },
    { cell_type: 'code', execution_count: null, metadata: {}, outputs: [], source: ['rate = 0.42'] },
  ],
  metadata: { kernelspec: { name: 'python3', display_name: 'Python 3', language: 'python' } },
  nbformat: 4,
  nbformat_minor: 5,
};

const open = (name) => desktop.openEntry(name);

/**
 * Waits for `condition` while timing a script round trip to the page each turn: none of them waits
 * on the drawing of the file. A page that drew the whole file took 14 s a round trip; the bound
 * leaves room for a busy two-core machine, where a quiet one answers well within a second.
 */
async function answering(condition, what, limitMs = 120000) {
  const deadline = Date.now() + limitMs;
  let slowest = 0;
  for (;;) {
    const started = Date.now();
    const met = await condition();
    slowest = Math.max(slowest, Date.now() - started);
    assert.ok(slowest < 5000, `a round trip took ${slowest} ms while waiting for ${what}`);
    if (met) return slowest;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
  }
}

before(async () => {
  ({ desktop } = await openWorkspaceWindow({ executable, home }));
  const workspace = (await desktop.invoke('workspace_path', {})).value;
  writeFileSync(join(workspace, 'run7.fastq'), fastq());
  writeFileSync(join(workspace, 'growth.ipynb'), JSON.stringify(NOTEBOOK, null, 1));
  writeFileSync(join(workspace, 'notes.txt'), 'lane 2 looked clean\n');
  await desktop.skipTour();
  await execute(`history.pushState(null, '', '/files'); dispatchEvent(new PopStateEvent('popstate'));`);
  await until(() => execute('return !!document.querySelector(".files-view__entry");'), 'the files screen');
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const gutterLines = () =>
  execute(`const gutter = document.querySelector('.files-view__preview .code-view__gutter');
    return gutter ? gutter.textContent.split('\\n').filter(Boolean).map(Number) : [];`);

test('a 25 MB FASTQ shows its top, scrolls and gives way to another file, the page answering throughout', async () => {
  await open('run7.fastq');
  await answering(
    () => execute(`return !!document.querySelector('.files-view__preview .code-view')?.textContent.includes('@run7:lane2:read1\\n');`),
    'the top of the FASTQ',
  );
  const lines = READS * 4;
  assert.equal(await execute(`return Number(document.querySelector('.files-view__preview .code-view').dataset.lines);`), lines);
  // Only the lines near the view are in the page, the gutter's as well.
  const shown = await gutterLines();
  assert.equal(shown[0], 1);
  assert.ok(shown.length < 2000, `${shown.length} numbered lines in the page`);

  // Halfway down: the lines there are drawn, numbered as in the file.
  await execute(`const view = document.querySelector('.files-view__preview .code-view');
    let scroller = view.parentElement;
    while (scroller && !/(auto|scroll)/.test(getComputedStyle(scroller).overflowY)) scroller = scroller.parentElement;
    scroller.scrollTop = scroller.scrollHeight / 2;`);
  const middle = Math.floor(READS / 2) * 4 + 1;
  await answering(async () => {
    const numbers = await gutterLines();
    return numbers.length < 2000 && numbers[0] < middle && numbers.at(-1) > middle;
  }, 'the middle of the FASTQ');
  const read = await execute(`return [...document.querySelectorAll('.files-view__preview .code-view__code code')]
    .map((code) => code.textContent).join('').split('\\n').find((line) => line.startsWith('@run7'));`);
  assert.match(read, /^@run7:lane2:read\d+$/);

  await open('notes.txt');
  await answering(
    () => execute(`return !!document.querySelector('.files-view__preview')?.textContent.includes('lane 2 looked clean');`),
    'the next file',
  );
  if (pictures)
    await desktop.screenshots(pictures, 'desktop-fastq', async () => {
      await open('run7.fastq');
      await until(
        () => execute(`return !!document.querySelector('.files-view__preview .code-view')?.textContent.includes('@run7');`),
        'the FASTQ after a reload',
      );
      await desktop.settled();
    });
});

test('a notebook opens in the notebook editor, not as its JSON', async () => {
  await open('growth.ipynb');
  await until(
    () => execute(`return !!document.querySelector('.files-view__preview .notebook .notebook__cells');`),
    'the notebook editor',
    60000,
  );
  const text = await execute(`return document.querySelector('.files-view__preview').textContent;`);
  assert.ok(text.includes('Growth curves'), text.slice(0, 300));
  assert.ok(!text.includes('"nbformat"'), 'not the JSON');
});
