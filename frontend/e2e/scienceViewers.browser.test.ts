// The scientific viewers of the file preview in a real Chromium, over files written by
// tests/e2e/science_files.py (FITS through astropy). The desktop window's command channel cannot
// exist here: tests/fakes/desktop-bridge.ts serves the file commands over a folder on disk in its
// place. Pictures of both themes at two sizes are saved for looking at.
import { execFileSync } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { DesktopBridge, makeFolder, pageBridgeScript } from '../../tests/fakes/desktop-bridge';
import { fileEntry, openFilesScreen } from './filesScreen';
import { startHarness, type Harness } from './harness';
import { picturesInBothThemes, pageErrors } from './pictures';

const fixtures = resolve(import.meta.dirname, '../../tests/e2e/science_files.py');

let harness: Harness;
let bridge: DesktopBridge;
let base: string;

beforeAll(async () => {
  base = await mkdtemp(join(tmpdir(), 'tamsu-viewers-'));
  await makeFolder(base, {
    'science/broken.phase': JSON.stringify({ elements: ['Fe', 'C', 'N'], entries: [] }),
    'science/notes.txt': 'notes\n',
  });
  await mkdir(join(base, 'sessions'));
  // Debian's interpreter, which carries the distribution's astropy.
  execFileSync('/usr/bin/python3', [fixtures, join(base, 'science')], { timeout: 60000 });
  // A header that claims far more data than the file holds.
  const card = (text: string) => text.padEnd(80, ' ');
  const header = [
    'SIMPLE  =                    T',
    'BITPIX  =                  -64',
    'NAXIS   =                    2',
    'NAXIS1  =               100000',
    'NAXIS2  =               100000',
    'END',
  ]
    .map(card)
    .join('');
  await writeFile(join(base, 'science/claims.fits'), header.padEnd(2880 * 2, ' '), 'latin1');
  bridge = new DesktopBridge(base);
  harness = await startHarness((request, response) => bridge.handle(request, response));
  await harness.context.addInitScript(pageBridgeScript);
});

afterAll(async () => {
  await harness?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

const entry = fileEntry;
const footer = (page: Page) => page.locator('.science-viewer__footer');

async function openScience(page: Page) {
  await openFilesScreen(page, harness);
  await entry(page, 'science').click();
}

/** Moves the pointer over a pixel of a canvas drawn to fit its box. */
async function pointAt(page: Page, selector: string, px: number, py: number) {
  const box = await page.locator(selector).evaluate((canvas: HTMLCanvasElement) => {
    const rect = canvas.getBoundingClientRect();
    const scale = Math.min(rect.width / canvas.width, rect.height / canvas.height);
    return {
      x: rect.left + (rect.width - canvas.width * scale) / 2,
      y: rect.top + (rect.height - canvas.height * scale) / 2,
      scale,
    };
  });
  await page.mouse.move(box.x + (px + 0.5) * box.scale, box.y + (py + 0.5) * box.scale);
}

/** Moves the pointer to a fraction of an element's box. */
async function hover(page: Page, selector: string, fx: number, fy: number) {
  const box = (await page.locator(selector).first().boundingBox())!;
  await page.mouse.move(box.x + box.width * fx, box.y + box.height * fy);
}

it('draws a FITS image with its stretches, colour maps and sky readout, and a spectrum', async () => {
  const { page, errors } = await harness.openPage();
  await openScience(page);
  await entry(page, 'galaxy.fits').click();
  const canvas = page.locator('.fits-viewer__stage canvas');
  await canvas.waitFor();
  expect(
    await canvas.evaluate((element: HTMLCanvasElement) => [element.width, element.height]),
  ).toEqual([200, 150]);
  expect(await page.locator('.science-viewer__meta').textContent()).toBe('200×150 · ADU');
  expect(await footer(page).textContent()).toBe('hover for pixel value & sky coordinate');
  // The centre of the canvas: the image fills it, so this is pixel (100, 74) or next to it.
  await hover(page, '.fits-viewer__stage canvas', 0.5, 0.5);
  await expect
    .poll(() => footer(page).textContent())
    .toMatch(/^pixel \(\d+, \d+\) = [\d.]+ · RA 186\.\d{4}°, Dec \+31\.\d{4}°$/);
  // The galaxy's core, which the fixture places at (92, 70), counted from the bottom.
  await pointAt(page, '.fits-viewer__stage canvas', 92, 150 - 1 - 70);
  await expect.poll(() => footer(page).textContent()).toMatch(/^pixel \(92, 70\) = /);
  const core = Number(/= ([\d.]+)/.exec((await footer(page).textContent()) ?? '')![1]);
  expect(core).toBeGreaterThan(9000);
  const pixelAt = () =>
    canvas.evaluate((element: HTMLCanvasElement) =>
      Array.from(element.getContext('2d')!.getImageData(92, 150 - 1 - 70, 1, 1).data),
    );
  // The colours come from a worker: wait until the canvas shows each choice.
  const paintedAs = (colours: string) =>
    page.locator(`.fits-viewer__stage canvas[data-painted="${colours}"]`).waitFor();
  await paintedAs('magma linear');
  const magma = await pixelAt();
  await page.getByRole('button', { name: 'gray' }).click();
  await paintedAs('gray linear');
  const gray = await pixelAt();
  expect(gray).not.toEqual(magma);
  expect(gray[0]).toBe(gray[1]);
  await page.getByRole('button', { name: 'asinh' }).click();
  await paintedAs('gray asinh');
  expect((await pixelAt())[0]).toBeGreaterThanOrEqual(gray[0]!);
  await page.getByRole('button', { name: 'magma' }).click();
  await paintedAs('magma asinh');
  await page.mouse.move(0, 0);
  await picturesInBothThemes(page, 'viewer-fits-image');

  await entry(page, 'halpha.fits').click();
  await page.getByText('spectrum · 400 samples').waitFor();
  expect(await page.locator('.science-chart__title').allTextContents()).toEqual([
    'WAVE (6400 + 0.5·i)',
    'normalised flux',
  ]);
  await hover(page, '.science-chart', (56 + 0.5 * 568) / 640, 0.5);
  await expect
    .poll(() => footer(page).textContent())
    .toMatch(/^WAVE = 6\d{3}(\.\d+)? · value = [\d.]+$/);
  await picturesInBothThemes(page, 'viewer-fits-spectrum');

  // A header that claims more than the file holds is refused without the page going down.
  await entry(page, 'claims.fits').click();
  await page
    .getByRole('alert')
    .getByText(
      'Could not read this FITS file — FITS: the data unit needs 80000000000 bytes but the file holds 2880.',
    )
    .waitFor();
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('draws the DOS and band charts of VASP output', async () => {
  const { page, errors } = await harness.openPage();
  await openScience(page);
  await entry(page, 'DOSCAR').click();
  await page.getByText('DOS · 301 points · spin-polarized').waitFor();
  expect(await page.locator('.science-chart path[fill="var(--series-6)"]').count()).toBe(1);
  await hover(page, '.science-chart', (56 + 0.5 * 608) / 680, 0.5);
  await expect
    .poll(() => footer(page).textContent())
    .toMatch(/^E = -?\d+\.\d{3} \(rel\. E_F\) eV · DOS↑ = [\d.e-]+ · DOS↓ = [\d.e-]+$/);
  await page.mouse.move(0, 0);
  await picturesInBothThemes(page, 'viewer-dos');
  await page.getByRole('button', { name: 'E − E_F' }).click();
  await page.getByRole('button', { name: 'absolute E' }).waitFor();
  expect(await page.locator('.science-chart text', { hasText: 'Energy (eV)' }).count()).toBe(1);

  await entry(page, 'EIGENVAL').click();
  await page.getByText('bands · 8 bands × 40 k-points').waitFor();
  expect(await page.locator('.science-chart path').count()).toBe(8);
  expect(await page.getByText('k-point index (0…39)').count()).toBe(1);
  await hover(page, '.science-chart', (56 + 628) / 700, 0.5);
  await expect.poll(() => footer(page).textContent()).toMatch(/^k = 39 · E ≈ -?\d+\.\d\d eV$/);
  await page.mouse.move(0, 0);
  await picturesInBothThemes(page, 'viewer-bands');
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('draws genome tracks that zoom and pan inside their bounds', async () => {
  const { page, errors } = await harness.openPage();
  await openScience(page);
  const range = () => page.locator('.science-viewer__meta').textContent();
  const cases: [string, string, number][] = [
    ['peaks.bed', 'BED', 24],
    ['coverage.bedgraph', 'BEDGRAPH', 60],
    ['genes.gff3', 'GFF', 30],
    ['transcripts.gtf', 'GTF', 21],
    ['variants.vcf', 'VCF', 30],
  ];
  for (const [name, format, count] of cases) {
    await entry(page, name).click();
    await page.locator('.science-viewer__title', { hasText: new RegExp(`^${format}$`) }).waitFor();
    await expect.poll(range).toContain(`${count} features`);
    expect(await page.locator('.genome-viewer__track rect').count()).toBeGreaterThan(0);
  }

  await entry(page, 'genes.gff3').click();
  await page.locator('.science-viewer__title', { hasText: /^GFF$/ }).waitFor();
  expect(await page.locator('.science-legend__item').allTextContents()).toEqual([
    'exon',
    'gene',
    'mRNA',
  ]);
  await page.locator('.genome-viewer__track rect').first().hover();
  await page.locator('.genome-viewer__tooltip', { hasText: 'BRCA0 v2' }).waitFor();
  await picturesInBothThemes(page, 'viewer-genome-gff');
  const full = await range();
  await page.getByRole('button', { name: 'Zoom in' }).click();
  await expect.poll(range).not.toBe(full);
  // Dragging right shows what lies to the left.
  const zoomed = (await range())!;
  const box = (await page.locator('.genome-viewer__track').boundingBox())!;
  await page.mouse.move(box.x + 300, box.y + 60);
  await page.mouse.down();
  await page.mouse.move(box.x + 500, box.y + 60, { steps: 5 });
  await page.mouse.up();
  const startOf = (text: string) => Number(/(\d[\d,]*)–/.exec(text)![1]!.replace(/,/g, ''));
  expect(startOf((await range())!)).toBeLessThan(startOf(zoomed));
  // However far it zooms out, the view stays inside the contig's bounds.
  for (let i = 0; i < 6; i += 1) await page.getByRole('button', { name: 'Zoom out' }).click();
  await expect.poll(range).toMatch(/^chr7 999–20,001 ·/);
  for (let i = 0; i < 40; i += 1) await page.getByRole('button', { name: 'Zoom in' }).click();
  const narrow = /([\d,]+)–([\d,]+)/.exec((await range())!)!;
  expect(Number(narrow[2]!.replace(/,/g, '')) - Number(narrow[1]!.replace(/,/g, ''))).toBe(20);

  await entry(page, 'peaks.bed').click();
  const contig = page.getByRole('combobox', { name: 'Contig' });
  await expect
    .poll(() => contig.locator('option').allTextContents())
    .toEqual(['chr1 (24)', 'chr2 (1)']);
  await contig.selectOption('chr2');
  await expect.poll(range).toContain('1 feature');
  await contig.selectOption('chr1');
  await picturesInBothThemes(page, 'viewer-genome-bed');
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});

it('shows a coded transcript, a phase diagram with its hull and an anomaly map', async () => {
  const { page, errors } = await harness.openPage();
  await openScience(page);
  await entry(page, 'interviews.qcode').click();
  await page.getByText('2 sources · 4 codes').waitFor();
  await page.getByText('1 annotation skipped or flagged:').waitFor();
  const counts = await page.locator('.coding-viewer__code').allTextContents();
  expect(counts).toEqual([
    'housing cost2',
    'social support1',
    'institutional distrust2',
    'bureaucracy1',
  ]);
  await page.locator('.coding-viewer__span').first().hover();
  await expect
    .poll(() => footer(page).textContent())
    .toBe('“but honestly the rent ate most” → housing cost');
  await page.getByRole('button', { name: /^institutional distrust/ }).click();
  const faded = await page
    .locator('.coding-viewer__span')
    .evaluateAll((marks) => marks.map((mark) => mark.hasAttribute('data-faded')));
  // Of the five highlights, the two of the isolated code stay strong.
  expect(faded).toEqual([true, true, false, true, false]);
  await page.mouse.move(0, 0);
  await picturesInBothThemes(page, 'viewer-qcode');
  await page.getByRole('button', { name: 'clear filter' }).click();

  await entry(page, 'li-si.phase').click();
  await page.getByText('Li–Si · 10 phases · 7 stable').waitFor();
  // LiSi-beta sits above LiSi at the same composition: the hull passes through LiSi only.
  const hull = (await page.locator('.science-chart polyline').getAttribute('points'))!.split(' ');
  expect(hull).toHaveLength(7);
  expect(new Set(hull.map((point) => point.split(',')[0])).size).toBe(7);
  await page.locator('.phase-viewer__entry').nth(7).hover();
  await expect
    .poll(() => footer(page).textContent())
    .toMatch(/^LiSi-beta · E_f = -0\.120 eV\/atom · \+0\.130 eV\/atom above hull$/);
  await picturesInBothThemes(page, 'viewer-phase');
  await entry(page, 'broken.phase').click();
  await page
    .getByText('Could not read this phase diagram — binary phase diagram needs exactly 2 elements.')
    .waitFor();

  await entry(page, 'sst.anom').click();
  await page.getByText('60×30 grid · temp_anomaly').waitFor();
  const map = page.locator('.anomaly-viewer__cells');
  // The station with no reading, at 21°N 63°E: no data, not zero.
  const box = (await map.boundingBox())!;
  const column = (63 - -177) / 6;
  const row = (87 - 21) / 6;
  await page.mouse.move(
    box.x + ((column + 0.5) / 60) * box.width,
    box.y + ((row + 0.5) / 30) * box.height,
  );
  await expect.poll(() => footer(page).textContent()).toBe('21°N, 63°E · no data');
  await page.mouse.move(box.x + box.width * 0.005, box.y + box.height * 0.01);
  await expect.poll(() => footer(page).textContent()).toMatch(/^87°N, 177°W · [+-]?\d/);
  await page.mouse.move(0, 0);
  await picturesInBothThemes(page, 'viewer-anomaly');
  expect(pageErrors(errors)).toEqual([]);
  await page.close();
});
