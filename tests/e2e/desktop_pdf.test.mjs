// PDFs in the real desktop window, driven through WebKitWebDriver: one written by python3 by hand
// and one written by R's pdf() device, each drawn page by page in our own page (a canvas with ink
// on it and a text layer holding the file's text), zoomable, and with nothing of the file able to
// run: a PDF whose script would write into the page leaves the page as it was.
// Usage: node desktop_pdf.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_pdf.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-pdf-'));
let desktop;
let directory;

const execute = (script, args) => desktop.execute(script, args);

// A one-page PDF with a line of text in Helvetica and an OpenAction script that would mark the
// page; offsets of the cross-reference table are counted as the file is written.
const PYTHON_PDF = String.raw`
import sys
objects = [
    b"<< /Type /Catalog /Pages 2 0 R /OpenAction 5 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
    b" /Resources << /Font << /F1 6 0 R >> >> >>",
    None,
    b"<< /Type /Action /S /JavaScript /JS (document.title = 'ran'; parent.document.title = 'ran';) >>",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
text = b"BT /F1 28 Tf 72 700 Td (Michaelis constant from Python) Tj ET 0 0 1 rg 72 400 300 200 re f"
objects[3] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
out = bytearray(b"%PDF-1.4\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(sys.argv[1], "wb").write(out)
`;

before(async () => {
  signIn(home);
  desktop = await openDesktopWindow({ executable, home });
  await until(() => desktop.pageReady(), 'the front end', 60000);
  await desktop.setSize(1440, 900);
  directory = (await desktop.invoke('workspace_path', {})).value;
  mkdirSync(directory, { recursive: true });
  const script = join(home, 'write_pdf.py');
  writeFileSync(script, PYTHON_PDF);
  execFileSync('/usr/bin/python3', [script, join(directory, 'python.pdf')], { timeout: 60000 });
  execFileSync(
    'Rscript',
    ['-e', 'pdf(commandArgs(TRUE)[1]); plot(1:10, main = "Rates measured in R"); invisible(dev.off())', join(directory, 'r.pdf')],
    { timeout: 120000 },
  );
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
    await new Promise((resolve) => setTimeout(resolve, 1000));
  });
}

for (const [file, words] of [
  ['python.pdf', 'Michaelis constant from Python'],
  ['r.pdf', 'Rates measured in R'],
]) {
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
