// How long the heavy viewers take to first paint in Chromium: a workbook whose largest sheet is
// just under the preview's cap on an unpacked part, and a 200,000-atom protein, each opened in the built app's detached viewer, timed from navigation to
// the first drawn sheet or the atom count. Prints those times, the sizes of the viewers' script
// chunks and whether the main chunk stays within its budget. Needs `npm run build` first.
// tests/fakes/desktop-bridge.ts serves the files in place of the desktop window's command channel.
import { execFileSync } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { DesktopBridge, pageBridgeScript } from '../../tests/fakes/desktop-bridge';
import { helixPdb } from '../e2e/molecules';
import { startHarness, type Harness } from '../e2e/harness';

// About 273 bytes of sheet XML a row: 120,000 rows stay under the 32 MB cap on an unpacked part.
const WORKBOOK_ROWS = 120_000;
const PROTEIN_RESIDUES = 50_000; // four backbone atoms each
// Bytes the page's first script may take: it is parsed before anything is drawn.
const MAIN_CHUNK_BUDGET = 748_894;
const dist = resolve(import.meta.dirname, '../dist');

let harness: Harness;
let base: string;

beforeAll(async () => {
  base = await mkdtemp(join(tmpdir(), 'tamsu-viewer-bench-'));
  execFileSync('/usr/bin/python3', [
    resolve(import.meta.dirname, '../e2e/fixtures/office_files.py'),
    base,
    String(WORKBOOK_ROWS),
  ]);
  await writeFile(join(base, 'protein.pdb'), helixPdb(PROTEIN_RESIDUES));
  const bridge = new DesktopBridge(base);
  harness = await startHarness((request, response) => bridge.handle(request, response));
  await harness.context.addInitScript(pageBridgeScript);
}, 600_000);

afterAll(async () => {
  await harness?.close();
  if (base) await rm(base, { recursive: true, force: true });
});

const megabytes = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(2)} MB`;

async function firstPaint(path: string, ready: () => boolean): Promise<number> {
  const { page } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  const started = performance.now();
  await page.goto(
    harness.base + '/detached?' + new URLSearchParams({ directory: base, path }).toString(),
  );
  // A viewer that refuses the file says so at once: that ends the wait, with its words.
  const alert = page.locator('[role="alert"]');
  const refusal = alert.waitFor({ timeout: 300_000 }).then(
    async () => (await alert.textContent()) ?? '',
    () => null,
  );
  const painted = page.waitForFunction(ready, undefined, { timeout: 300_000, polling: 50 });
  const refused = await Promise.race([painted.then(() => null), refusal]);
  if (refused !== null) {
    painted.catch(() => {});
    await page.close();
    throw new Error(`${path} was not shown: ${refused}`);
  }
  const elapsed = performance.now() - started;
  await page.close();
  return elapsed;
}

it('paints a workbook near the preview cap and a 200,000-atom protein', async () => {
  const workbook = (await stat(join(base, 'big.xlsx'))).size;
  const workbookMs = await firstPaint(
    'big.xlsx',
    () => document.querySelector('.office-preview__host')?.shadowRoot?.querySelector('td') != null,
  );
  const proteinMs = await firstPaint('protein.pdb', () =>
    /200,?000 atoms/.test(document.querySelector('.viewer3d__info')?.textContent ?? ''),
  );
  console.log(
    `workbook of ${megabytes(workbook)}: first sheet painted in ${workbookMs.toFixed(0)} ms`,
  );
  console.log(`protein of 200,000 atoms: first paint in ${proteinMs.toFixed(0)} ms`);

  const assets = join(dist, 'assets');
  const chunks = (await readdir(assets)).filter((name) => name.endsWith('.js'));
  const heavy =
    /^(docx-preview|exceljs|jszip|pptx-preview|3Dmol|openchemlib|MeshViewer|STLLoader|PLYLoader|OBJLoader|GLTFLoader|XlsxPreview|DocxPreview|PptxPreview|MoleculeViewer)/;
  for (const name of chunks.filter((chunk) => heavy.test(chunk)).sort())
    console.log(`chunk ${name}: ${megabytes((await stat(join(assets, name))).size)}`);
  // The page's own first script starts the application's script at once: both are parsed before
  // anything of the application is drawn, so both count.
  const entry = /assets\/(index-[^"]+\.js)/.exec(
    await readFile(join(dist, 'index.html'), 'utf8'),
  )![1]!;
  const started = /main-[\w-]+\.js/.exec(await readFile(join(assets, entry), 'utf8'))?.[0];
  const parts = started ? [entry, started] : [entry];
  const sizes = await Promise.all(parts.map(async (name) => (await stat(join(assets, name))).size));
  const main = sizes.reduce((sum, size) => sum + size, 0);
  const verdict = main <= MAIN_CHUNK_BUDGET ? 'within' : 'OVER';
  console.log(
    `main chunk ${parts.map((name, index) => `${name} (${sizes[index]!.toLocaleString('en')})`).join(' + ')}: ${main.toLocaleString('en')} bytes (${verdict} the budget of ${MAIN_CHUNK_BUDGET.toLocaleString('en')})`,
  );
  expect(workbookMs).toBeGreaterThan(0);
});
