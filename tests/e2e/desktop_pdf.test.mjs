// PDFs in the real desktop window, driven through WebKitWebDriver: one written by python3 by hand
// and one written by R's pdf() device, each drawn page by page in our own page (a canvas with ink
// on it and a text layer holding the file's text), zoomable, and with nothing of the file able to
// run: a PDF whose script would write into the page leaves the page as it was.
// Usage: node desktop_pdf.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openWorkspaceWindow, until } from './desktop_session.mjs';
import { PDF_WORDS, writePdfs } from './pdf_files.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_pdf.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-pdf-'));
let desktop;
let directory;

const execute = (script, args) => desktop.execute(script, args);

before(async () => {
  ({ desktop, directory } = await openWorkspaceWindow({ executable, home }));
  writePdfs(directory);
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const openViewer = (path) => desktop.openViewer(directory, path);

/** The first page as drawn: its size, the share of pixels that are not white, its text layer's text. */
const firstPage = () =>
  execute(`
    const sheet = document.querySelector('.pdf-pages .pdf-pages__page');
    const canvas = sheet?.querySelector('canvas');
    if (!canvas || !canvas.width) return null;
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let ink = 0;
    for (let index = 0; index < pixels.length; index += 4 * 16)
      if (pixels[index + 3] > 0 && (pixels[index] < 200 || pixels[index + 1] < 200 || pixels[index + 2] < 200)) ink += 1;
    return { width: sheet.getBoundingClientRect().width, ink: ink / (pixels.length / 64),
             text: sheet.querySelector('.textLayer')?.textContent ?? '',
             alert: document.querySelector('[role="alert"]')?.textContent ?? null };`);

async function screenshots(name, ready) {
  if (!pictures) return;
  await desktop.screenshots(pictures, name, async () => {
    await until(ready, `${name} after a reload`, 60000);
    await desktop.settled();
  });
}

for (const [file, words] of Object.entries(PDF_WORDS)) {
  test(`${file} is drawn with its text selectable`, async () => {
    await openViewer(file);
    let page = null;
    const drawn = async () => {
      page = await firstPage();
      return page !== null && page.ink > 0.001 && page.text.includes(words);
    };
    await until(drawn, `the first page of ${file}`, 60000).catch((error) => {
      throw new Error(`${error.message}: ${JSON.stringify(page)}`);
    });
    assert.equal(page.alert, null);
    // The text lies over the drawing as real text: selecting it gives the PDF's words.
    const selected = await execute(`
      const layer = document.querySelector('.pdf-pages .textLayer');
      const range = document.createRange();
      range.selectNodeContents(layer);
      const selection = getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      return selection.toString();`);
    assert.ok(selected.replace(/\s+/g, ' ').includes(words), selected);

    // Zooming in draws the page wider, and fitting to the width draws it as before.
    const fitted = page.width;
    await execute('document.querySelector(\'[aria-label="Zoom in"]\').click();');
    await until(async () => ((await firstPage())?.width ?? 0) > fitted * 1.2, 'the page zoomed in');
    await execute('document.querySelector(\'[aria-label="Fit to width"]\').click();');
    await until(async () => Math.abs(((await firstPage())?.width ?? 0) - fitted) < 2, 'the page fitted again');
    await until(drawn, `the first page of ${file} drawn again`);

    // The file's own script never ran.
    assert.notEqual(await execute('return document.title;'), 'ran');
    await screenshots(`desktop-pdf-${file.replace('.pdf', '')}`, drawn);
  });
}
