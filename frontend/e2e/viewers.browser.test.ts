// The office, table, molecule and 3D model viewers in a real Chromium, each file opened in the
// detached viewer. The desktop window's command channel cannot exist here:
// tests/fakes/desktop-bridge.ts serves the file commands over a folder on disk in its place. The
// office files are written by python3 with Debian's document libraries.
import { execFileSync } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { makeFolder } from '../../tests/fakes/desktop-bridge';
import { startBridgedHarness } from './filesScreen';
import type { Harness } from './harness';
import { cubeTriangles, ETHANOL_SDF, gltfTriangle, helixPdb, stl } from './molecules';
import { picturesInBothThemes, pageErrors } from './pictures';

let harness: Harness;
let base: string;

beforeAll(async () => {
  base = await mkdtemp(join(tmpdir(), 'tamsu-viewers-'));
  execFileSync('/usr/bin/python3', [
    resolve(import.meta.dirname, 'fixtures/office_files.py'),
    base,
  ]);
  const point = [0.2, 0.2, 0.2] as const;
  await makeFolder(base, {
    'growth.csv':
      'day,control,treated\n' +
      Array.from(
        { length: 14 },
        (_, day) =>
          `${day + 1},${(0.1 * 1.25 ** day).toFixed(3)},"${(0.1 * 1.35 ** day).toFixed(3)}"`,
      ).join('\n') +
      '\n',
    'ethanol.sdf': ETHANOL_SDF,
    'helix.pdb': helixPdb(40),
    'solvents.smi': 'CCO ethanol\n# aromatics\nc1ccccc1\n',
    'cube.stl': stl(cubeTriangles()),
    'flat.stl': stl([
      [point, point, point],
      [point, point, point],
    ]),
    'triangle.gltf': gltfTriangle(false),
    'outside.gltf': gltfTriangle(true),
  });
  harness = await startBridgedHarness(base);
});

afterAll(async () => {
  await harness?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

async function open(page: Page, path: string) {
  // The stored theme is "system": the pictures follow the emulated preference.
  await page.addInitScript(() => localStorage.setItem('ruvo.theme.v2', 'system'));
  await page.goto(
    harness.base + '/detached?' + new URLSearchParams({ directory: base, path }).toString(),
  );
}

/** Text inside the office preview's isolated page. */
const inPage = (page: Page, selector: string) =>
  page.evaluate(
    (css) =>
      Array.from(
        document.querySelector('.office-preview__host')?.shadowRoot?.querySelectorAll(css) ?? [],
      ).map((element) => ({
        text: element.textContent ?? '',
        href: element.getAttribute('href'),
        rowSpan: (element as HTMLTableCellElement).rowSpan,
        colSpan: (element as HTMLTableCellElement).colSpan,
        style: element.getAttribute('style'),
      })),
    selector,
  );

it('renders Word, Excel and PowerPoint files in isolated pages', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });

  await open(page, 'report.docx');
  await expect
    .poll(async () => (await inPage(page, 'section')).map((section) => section.text).join(''), {
      timeout: 60_000,
    })
    .toContain('Thermal stability of sample A1');
  const links = await inPage(page, 'a');
  expect(links.map((link) => [link.text, link.href])).toEqual([
    ['the DSC protocol', 'https://example.org/dsc'],
    ['a scripted link', null],
  ]);
  // The app's own style sheets stop at the page's edge.
  expect(await page.evaluate(() => document.querySelectorAll('.docx-wrapper').length)).toBe(0);
  await picturesInBothThemes(page, 'viewer-docx');

  await open(page, 'results.xlsx');
  await expect
    .poll(async () => (await inPage(page, 'td')).length, { timeout: 60_000 })
    .toBeGreaterThan(5);
  const [title] = await inPage(page, 'td');
  expect(title).toMatchObject({ text: 'Melting points <by sample>', rowSpan: 1, colSpan: 3 });
  expect(title!.style).toContain('background:#DDEBF7;color:#1F4E79;');
  expect(title!.style).toContain('text-align:center;');
  await page.getByText('Embedded charts are not rendered.').waitFor();
  expect(await page.getByRole('tab').allTextContents()).toEqual(['Results', 'Raw']);
  await picturesInBothThemes(page, 'viewer-xlsx');
  await page.getByRole('tab', { name: 'Raw' }).click();
  await expect.poll(async () => (await inPage(page, 'td'))[0]?.text, { timeout: 60_000 }).toBe('t');

  await open(page, 'talk.pptx');
  await expect
    .poll(async () => (await inPage(page, '.pptx-preview-slide-wrapper')).length, {
      timeout: 60_000,
    })
    .toBe(2);
  const texts = (await inPage(page, '.pptx-preview-slide-wrapper')).map((slide) => slide.text);
  expect(texts[0]).toContain('Phase diagram of Fe–C');
  expect(texts[1]).toContain('Eutectoid point at 0.76 wt% C');
  await picturesInBothThemes(page, 'viewer-pptx');
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('shows a CSV file as a table and as a chart', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await open(page, 'growth.csv');
  await page.getByRole('cell', { name: '4.947' }).waitFor();
  expect(await page.locator('.table-view__table th').allTextContents()).toEqual([
    'day',
    'control',
    'treated',
  ]);
  await page.getByRole('tab', { name: 'Chart' }).click();
  const canvas = page.getByRole('img', { name: 'control, treated' });
  await canvas.waitFor();
  expect(await page.locator('.table-chart__legend li').allTextContents()).toEqual([
    'control',
    'treated',
  ]);
  await picturesInBothThemes(page, 'viewer-csv-chart');
  await page.getByRole('button', { name: 'bar' }).click();
  await page.getByRole('button', { name: 'control' }).click();
  await page.getByRole('button', { name: 'treated' }).click();
  await page.getByText('select a series to plot').waitFor();
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('draws molecules from SDF, PDB and SMILES files', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const styles = () => page.locator('.viewer3d__controls button[aria-pressed]').allTextContents();

  await open(page, 'helix.pdb');
  // The first molecule loads the viewer library: more than a moment on a loaded machine.
  await page.getByText('160 atoms').waitFor({ timeout: 60000 });
  expect(await styles()).toEqual(['Stick', 'Sphere', 'Cartoon']);
  expect(await page.locator('.viewer3d__button[aria-pressed="true"]').textContent()).toBe(
    'Cartoon',
  );
  expect(await page.locator('.viewer3d__area canvas').count()).toBe(1);
  await picturesInBothThemes(page, 'viewer-molecule-pdb');
  // Software WebGL redraws the molecule after each resize: input waits for the page on a busy machine.
  await page.getByRole('tab', { name: 'Code' }).click({ timeout: 60_000 });
  await page.locator('.code-view').getByText('HELIX').waitFor();

  await open(page, 'ethanol.sdf');
  await page.getByText('3 atoms').waitFor({ timeout: 60_000 });
  expect(await styles()).toEqual(['Stick', 'Sphere']);
  await picturesInBothThemes(page, 'viewer-molecule-sdf');

  // The viewer library shows the first structure of a list: ethanol's three heavy atoms, which the
  // page's worker converted from SMILES away from its own thread.
  const workers: string[] = [];
  page.on('worker', (worker) => workers.push(worker.url()));
  await open(page, 'solvents.smi');
  await page.getByText('3 atoms').waitFor({ timeout: 60000 });
  expect(workers.filter((url) => url.includes('smilesWorker'))).toHaveLength(1);
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('draws 3D models and warns of one that draws nothing', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });

  await open(page, 'cube.stl');
  await page.getByText('12 triangles').waitFor({ timeout: 60000 });
  expect(await page.getByRole('img', { name: 'cube.stl 3D model viewer' }).count()).toBe(1);
  expect(await page.getByText('File problem').count()).toBe(0);
  await picturesInBothThemes(page, 'viewer-mesh-stl');
  await page.getByRole('button', { name: 'Shaded' }).click();
  await page.getByRole('button', { name: 'Wireframe' }).waitFor();

  await open(page, 'flat.stl');
  await page.getByRole('alert').getByText('File problem').waitFor({ timeout: 60_000 });
  await page.getByText('2 triangles').waitFor();
  await picturesInBothThemes(page, 'viewer-mesh-problem');

  await open(page, 'triangle.gltf');
  await page.getByText('1 triangle', { exact: true }).waitFor({ timeout: 60_000 });

  const requests: string[] = [];
  page.on('request', (request) => requests.push(request.url()));
  await open(page, 'outside.gltf');
  await page
    .locator('.viewer3d__status[data-failed]')
    .getByText('triangle.bin')
    .waitFor({ timeout: 60_000 });
  expect(requests.filter((url) => url.includes('triangle.bin'))).toEqual([]);
  // The refused fetch of the outside buffer is the one line the browser logs.
  expect(pageErrors(errors).filter((text) => !text.includes('blob:null/external'))).toEqual([]);
  await page.close();
});
