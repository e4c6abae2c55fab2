// The files view, the file preview and the editors in a real Chromium. The desktop window's
// command channel cannot exist here: tests/fakes/desktop-bridge.ts serves the file commands over a
// folder on disk in its place. Pictures of both themes at two sizes are saved for looking at.
import { mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { execFileSync } from 'node:child_process';
import { deflateSync } from 'node:zlib';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import {
  DesktopBridge,
  makeFolder,
  pageBridgeScript,
  READ_LIMIT,
} from '../../tests/fakes/desktop-bridge';
import { sizeText } from '../src/core/filesBrowsing';
import { fileEntry, openFilesScreen } from './filesScreen';
import { startHarness, type Harness } from './harness';
import { picturesInBothThemes, pageErrors } from './pictures';

let harness: Harness;
let bridge: DesktopBridge;
let base: string;

function crc32(bytes: Buffer): number {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k += 1) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

/** A small gradient picture, so that a drawn image can be told from a broken one. */
function png(width: number, height: number): Buffer {
  const chunk = (type: string, data: Buffer) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc32(body));
    return Buffer.concat([head, body, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y += 1)
    for (let x = 0; x < width; x += 1)
      rows.set(
        [Math.round((x / width) * 255), 120, Math.round((y / height) * 255)],
        y * (width * 3 + 1) + 1 + x * 3,
      );
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A one-page PDF with a line of text, its cross-reference table computed. */
function pdf(text: string): Buffer {
  const stream = `BT /F1 24 Tf 72 700 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let body = '%PDF-1.4\n';
  const offsets: number[] = [];
  objects.forEach((object, index) => {
    offsets.push(body.length);
    body += `${index + 1} 0 obj\n${object}\nendobj\n`;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const offset of offsets) body += `${String(offset).padStart(10, '0')} 00000 n \n`;
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, 'latin1');
}

const PYTHON = `import numpy as np


def fit_line(x, y):
    """Least-squares slope and intercept."""
    slope, intercept = np.polyfit(x, y, 1)
    return slope, intercept


if __name__ == "__main__":
    x = np.linspace(0, 10, 50)
    print(fit_line(x, 2 * x + 1))
`;

const MARKDOWN = `# Melting-point survey

The fitted line reproduces the **measured** points within error.

![Residuals](../fig/residuals.png?raw=1)

| Sample | Tm (K) |
| --- | --- |
| A1 | 412.5 |
| B2 | 398.1 |

- [x] Collect data
- [ ] Write the discussion
`;

beforeAll(async () => {
  base = await mkdtemp(join(tmpdir(), 'tamsu-files-'));
  await makeFolder(base, {
    'projects/alpha/analysis.py': PYTHON,
    'projects/alpha/reports/summary.md': MARKDOWN,
    'projects/alpha/fig/residuals.png': png(320, 180),
    'projects/alpha/page.html':
      '<!doctype html><body><h1 id="t">static</h1><script>document.getElementById("t").textContent = "scripted " + String(window.origin)</script></body>',
    'projects/alpha/paper.pdf': pdf('Phase diagram of Fe-C'),
    'projects/alpha/broken.pdf': '%PDF-1.4\nnot a document\n',
    'projects/alpha/data.csv': 'x,y\n1,3\n2,5\n',
    'projects/alpha/structure.pdb': 'ATOM      1  N   ALA A   1      11.104   6.134  -6.504\n',
    'notes.txt': 'loose notes\n',
  });
  await mkdir(join(base, 'sessions'));
  // A Word report written by python3 with Debian's document library, as a script would write it.
  execFileSync(
    '/usr/bin/python3',
    [resolve(import.meta.dirname, 'fixtures/office_files.py'), join(base, 'projects/alpha')],
    { timeout: 120_000 },
  );
  // Just over the back end's read limit.
  const row = '0.125,0.250,0.375,0.500\n';
  await writeFile(
    join(base, 'projects/alpha/big.csv'),
    'a,b,c,d\n' + row.repeat(Math.ceil(READ_LIMIT / row.length) + 10),
  );
  bridge = new DesktopBridge(base);
  harness = await startHarness((request, response) => bridge.handle(request, response));
  await harness.context.addInitScript(pageBridgeScript);
});

afterAll(async () => {
  await harness?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

const openFiles = (page: Page) => openFilesScreen(page, harness);

const entry = fileEntry;

it('browses the base folder and previews each kind of file', async () => {
  const { page, errors } = await harness.openPage();
  await openFiles(page);
  await page.getByText('Select a file to preview it here.').waitFor();
  await entry(page, 'projects').click();
  await entry(page, 'alpha').click();
  await expect
    .poll(() => page.locator('.files-view__crumb').allTextContents())
    .toEqual([base.split('/').pop(), 'projects', 'alpha']);
  expect(await page.getByRole('searchbox').getAttribute('placeholder')).toBe(
    'Search saved results in alpha…',
  );
  expect(await entry(page, 'data.csv').locator('.files-view__size').textContent()).toBe('12 B');

  // Source code: numbered and coloured lines, no editor loaded.
  await entry(page, 'analysis.py').click();
  await page.locator('.code-view .hljs-keyword', { hasText: 'def' }).waitFor();
  expect(await page.locator('.code-view__gutter').textContent()).toBe(
    Array.from({ length: 12 }, (_, i) => i + 1).join('\n'),
  );
  expect(await page.locator('.file-preview__badge').textContent()).toBe('script');
  await picturesInBothThemes(page, 'files-code');

  // Markdown: a document page whose relative image comes through the preview URL.
  await entry(page, 'reports').click();
  await entry(page, 'summary.md').click();
  await page.getByRole('heading', { name: 'Melting-point survey' }).waitFor();
  const image = page.locator('.markdown-document img');
  await expect
    .poll(() => image.evaluate((element: HTMLImageElement) => element.naturalWidth))
    .toBe(320);
  expect(await image.getAttribute('src')).toBe('/__files/projects/alpha/fig/residuals.png');
  await picturesInBothThemes(page, 'files-markdown');
  await page.getByRole('tab', { name: 'Code' }).click();
  await page.locator('.code-view').getByText('# Melting-point survey').waitFor();

  // HTML: drawn without its scripts until the user asks; then they run, in a frame of its own
  // origin.
  await page.locator('.files-view__crumb', { hasText: 'alpha' }).click();
  await entry(page, 'page.html').click();
  const frame = page.locator('iframe[title="HTML preview"]');
  expect(await frame.getAttribute('sandbox')).toBe('');
  await page.getByRole('button', { name: 'Run scripts', exact: true }).click();
  expect(await frame.getAttribute('sandbox')).toBe('allow-scripts');
  await page.frameLocator('iframe[title="HTML preview"]').getByText('scripted null').waitFor();

  // PDF: drawn by pdf.js in our page, as in the desktop window, with its text selectable.
  const pdfDrawn = (shown: Page) =>
    shown.evaluate(() => {
      const sheet = document.querySelector('.pdf-pages .pdf-pages__page');
      const canvas = sheet?.querySelector('canvas');
      return (
        (canvas?.width ?? 0) > 300 &&
        (sheet?.querySelector('.textLayer')?.textContent ?? '').includes('Phase diagram of Fe-C')
      );
    });
  await entry(page, 'paper.pdf').click();
  await expect.poll(() => pdfDrawn(page), { timeout: 60_000 }).toBe(true);
  await picturesInBothThemes(page, 'files-pdf');
  const plain = await harness.openPage();
  await plain.page.setViewportSize({ width: 1000, height: 640 });
  await plain.page.goto(
    harness.base +
      '/detached?' +
      new URLSearchParams({ directory: base, path: 'projects/alpha/paper.pdf' }).toString(),
  );
  await expect.poll(() => pdfDrawn(plain.page), { timeout: 60_000 }).toBe(true);
  await picturesInBothThemes(plain.page, 'detached-pdfjs');
  expect(pageErrors(plain.errors)).toEqual([]);
  // One pdf.js cannot read says why in place of an empty area.
  await plain.page.goto(
    harness.base +
      '/detached?' +
      new URLSearchParams({ directory: base, path: 'projects/alpha/broken.pdf' }).toString(),
  );
  await plain.page
    .getByRole('alert')
    .getByText('Could not show this PDF: Invalid PDF structure.')
    .waitFor({ timeout: 60_000 });
  await plain.page.close();

  // A molecule: its viewer first, its source on the Code tab.
  await entry(page, 'structure.pdb').click();
  await page.getByText('1 atom', { exact: true }).waitFor();
  await page.getByRole('tab', { name: 'Code' }).click();
  await page.locator('.code-view').getByText('ATOM').waitFor();

  // Too large to read: the probe's report instead.
  await entry(page, 'big.csv').click();
  await page.getByText('big.csv is too large to preview').waitFor();
  await page.getByRole('button', { name: 'Inspect without loading' }).click();
  await page.getByText('Rows (approx.)').waitFor();
  expect(await page.locator('.large-file__chips li').allTextContents()).toEqual([
    'a float64',
    'b float64',
    'c float64',
    'd float64',
  ]);
  await picturesInBothThemes(page, 'files-large');

  // A window of its own, then the detached viewer as that window shows it.
  await page.getByRole('button', { name: 'Open in a Tamsu window' }).click();
  await expect.poll(() => bridge.recorded.windows.length).toBe(1);
  const opened = bridge.recorded.windows[0] as Record<string, unknown>;
  expect(opened).toMatchObject({ title: 'big.csv — Tamsu', width: 920, height: 720, center: true });
  expect(String(opened.label)).toMatch(/^viewer-[0-9a-f-]{36}$/);
  const url = new URL(String(opened.url), harness.base);
  expect([url.pathname, url.searchParams.get('directory'), url.searchParams.get('path')]).toEqual([
    '/detached',
    base,
    'projects/alpha/big.csv',
  ]);
  await page.goto(
    harness.base +
      '/detached?' +
      new URLSearchParams({ directory: base, path: 'projects/alpha/analysis.py' }).toString(),
  );
  await page.locator('.code-view .hljs-keyword', { hasText: 'def' }).waitFor();
  expect(await page.getByRole('button', { name: 'Close viewer' }).count()).toBe(1);
  expect(await page.getByRole('button', { name: 'Open in a Tamsu window' }).count()).toBe(0);
  await picturesInBothThemes(page, 'detached-viewer');

  // A folder the back end does not know is refused, and a link without one is no link.
  await page.goto(
    harness.base +
      '/detached?' +
      new URLSearchParams({ directory: tmpdir(), path: 'x.py' }).toString(),
  );
  await page.getByText('directory is not a Tamsu workspace').waitFor();
  await page.goto(harness.base + '/detached?path=x.py');
  await page.getByRole('alert').getByText('Invalid viewer link.').waitFor();
  // The engine names the script it held back while the page waited for the user's click.
  const heldBack = /page\.html' because the document's frame is sandboxed and the 'allow-scripts'/;
  expect(pageErrors(errors).filter((text) => !heldBack.test(text))).toEqual([]);
  await page.close();
});

it('gives a Word document written by a script the whole preview to draw in', async () => {
  const { page, errors } = await harness.openPage();
  await openFiles(page);
  await entry(page, 'projects').click();
  await entry(page, 'alpha').click();
  await entry(page, 'report.docx').click();
  const host = page.locator('.office-preview__host');
  await expect
    .poll(() =>
      host.evaluate((element) => element.shadowRoot?.querySelector('section')?.textContent ?? ''),
    )
    .toContain('Thermal stability of sample A1');
  // The list and the preview stand side by side, and the document has the height below its header.
  const box = await host.boundingBox();
  expect(box?.height ?? 0).toBeGreaterThan(400);
  const list = await page.locator('.files-view__list').boundingBox();
  expect((list?.x ?? 0) + (list?.width ?? 0)).toBeLessThanOrEqual(box?.x ?? 0);
  expect(pageErrors(errors)).toEqual([]);
});

it('edits a file by hand, and a Markdown file with autosave that reloads an outside change', async () => {
  const { page, errors } = await harness.openPage();
  await openFiles(page);
  await entry(page, 'projects').click();
  await entry(page, 'alpha').click();
  await entry(page, 'analysis.py').click();
  await page.getByRole('button', { name: 'Edit', exact: true }).click();
  const editor = page.locator('.monaco-editor').first();
  await editor.waitFor();
  await editor.locator('.view-lines').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('# checked\n');
  await page.getByRole('button', { name: 'Save', exact: true }).click();
  await page.getByRole('button', { name: 'Edit', exact: true }).waitFor();
  expect(await readFile(join(base, 'projects/alpha/analysis.py'), 'utf8')).toContain('# checked');
  // The list beside the editor shows the file as saved, not as it was listed before.
  const { size } = await stat(join(base, 'projects/alpha/analysis.py'));
  await expect
    .poll(() => entry(page, 'analysis.py').locator('.files-view__size').textContent())
    .toBe(sizeText(size));
  expect(bridge.recorded.provenance.at(-1)).toMatchObject({
    path: 'projects/alpha/analysis.py',
    tool: 'manual-edit',
    log: 'manual-edit',
    sessionId: null,
    model: null,
  });

  // An editor pane of a screen edits with autosave.
  const layout = {
    groups: [
      {
        id: 'g1',
        name: 'Screen 1',
        tree: {
          kind: 'leaf',
          id: 'p1',
          sessionId: null,
          content: { kind: 'editor', path: 'projects/alpha/reports/summary.md', root: 'base' },
        },
        focusedLeafId: 'p1',
        zoomedLeafId: null,
      },
    ],
    activeGroupId: 'g1',
  };
  await page.evaluate(
    (stored) => localStorage.setItem('ruvo.layout.v2', stored),
    JSON.stringify(layout),
  );
  await page.goto(harness.base + '/live');
  const prose = page.locator('.file-preview__editor--prose .monaco-editor');
  await prose.waitFor();
  await page.getByRole('toolbar', { name: 'Formatting' }).waitFor();
  const status = page.locator('.file-preview__status');
  await expect.poll(() => status.getAttribute('data-status')).toBe('saved');
  await prose.locator('.view-lines').click();
  await page.keyboard.press('Control+End');
  const writesBefore = bridge.recorded.writes.length;
  await page.keyboard.type('Done.');
  await expect.poll(() => status.getAttribute('data-status')).toBe('unsaved');
  await expect
    .poll(() => bridge.recorded.writes.length, { timeout: 60_000 })
    .toBe(writesBefore + 1);
  await expect.poll(() => status.getAttribute('data-status')).toBe('saved');
  expect(bridge.recorded.writes.at(-1)?.content.endsWith('Done.')).toBe(true);
  await picturesInBothThemes(page, 'editor-markdown');

  // Our own saves, even slow ones, never read as an outside change.
  bridge.writeDelayMs = 2500;
  await page.keyboard.type(' Again.');
  await expect.poll(() => status.getAttribute('data-status'), { timeout: 60_000 }).toBe('saving');
  await page.waitForTimeout(4500);
  expect(await page.getByRole('button', { name: 'Changed on disk — reload' }).count()).toBe(0);
  bridge.writeDelayMs = 0;

  // Something else writes the file: the warning shows within a poll, and Reload takes its text.
  await writeFile(join(base, 'projects/alpha/reports/summary.md'), '# Rewritten by the agent\n');
  const reload = page.getByRole('button', { name: 'Changed on disk — reload' });
  await reload.waitFor({ timeout: 60_000 });
  await picturesInBothThemes(page, 'editor-changed-on-disk');
  await reload.click();
  await prose.getByText('# Rewritten by the agent').waitFor();
  await expect.poll(() => status.getAttribute('data-status')).toBe('saved');
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});
