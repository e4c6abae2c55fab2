// The scientific viewers of the file preview in the real desktop window, driven through
// WebKitWebDriver: files written by science_files.py (FITS through Debian's astropy) are opened
// from a files pane, read by the real back end and drawn by the front end's own readers.
// Usage: node science_viewers.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';
import { decodePng } from './png_pixels.mjs';
import { windowScreenshot } from './webdriver_client.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: science_viewers.test.mjs <tamsu executable> [screenshot folder]');

const here = dirname(fileURLToPath(import.meta.url));
const home = mkdtempSync(join(tmpdir(), 'tamsu-viewers-'));
let desktop;

const execute = (script, args) => desktop.execute(script, args);
const textOf = (css) => desktop.textOf(css);
const exists = (css) => desktop.exists(css);

/** Moves the real pointer over a pixel of a canvas drawn to fit its box. */
async function pointAt(css, px, py) {
  const box = await execute(
    `const canvas = document.querySelector(arguments[0]);
     const box = canvas.getBoundingClientRect();
     const scale = Math.min(box.width / canvas.width, box.height / canvas.height);
     return { x: box.left + (box.width - canvas.width * scale) / 2,
              y: box.top + (box.height - canvas.height * scale) / 2,
              width: canvas.width * scale, height: canvas.height * scale, pixels: canvas.width, rows: canvas.height };`,
    [css],
  );
  const fx = (px + 0.5) / box.pixels;
  const fy = (py + 0.5) / box.rows;
  await desktop.request('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          {
            type: 'pointerMove',
            duration: 50,
            x: Math.round(box.x + box.width * fx),
            y: Math.round(box.y + box.height * fy),
            origin: 'viewport',
          },
        ],
      },
    ],
  });
}

/** Opens a file of the workspace from the files pane. */
const open = (name) => desktop.openEntry(name);

async function screenshots(file, name) {
  if (!pictures) return;
  await desktop.screenshots(pictures, name, async () => {
    await open(file);
    await until(() => exists('.science-viewer'), 'the viewer after a reload');
    await desktop.settled();
  });
}

before(async () => {
  // The maker's service is nowhere, as the viewers need nothing of it.
  signIn(home);
  desktop = await openDesktopWindow({ executable, home });
  await until(() => desktop.pageReady(), 'the front end');
  await desktop.setSize(1440, 900);
  const workspace = (await desktop.invoke('workspace_path', {})).value;
  mkdirSync(workspace, { recursive: true });
  execFileSync('/usr/bin/python3', [join(here, 'science_files.py'), workspace], { timeout: 60000 });
  for (const [name, text] of Object.entries(MOLECULES)) writeFileSync(join(workspace, name), text);

  const tree = { kind: 'leaf', id: 'p1', sessionId: null, content: { kind: 'files', path: '' } };
  await desktop.setLayout({
    groups: [{ id: 'g1', name: '', tree, focusedLeafId: 'p1', zoomedLeafId: null }],
    activeGroupId: 'g1',
  });
  await until(() => exists('.files-view__entry'), 'the files of the workspace').catch(async (error) => {
    const shown = await execute(`const pane = document.querySelector('[data-leaf-id="p1"]');
      return pane ? pane.dataset.leafKind + ': ' + pane.innerText.slice(0, 400) : 'no pane';`);
    throw new Error(`${error.message}; the pane shows ${shown}`);
  });
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a FITS image is drawn with its colour map and reads out pixel and sky position', async () => {
  const canvas = '.fits-viewer__stage canvas';
  await open('galaxy.fits');
  await until(() => exists(`${canvas}[data-painted]`), 'the FITS image', 60000);
  assert.equal(await textOf('.science-viewer__meta'), '200×150 · ADU');
  assert.deepEqual(
    await execute('const c = document.querySelector(arguments[0]); return [c.width, c.height];', [canvas]),
    [200, 150],
  );
  // The galaxy's core, at data pixel (92, 70), is drawn near the top of the magma scale.
  const core = await execute(
    'return Array.from(document.querySelector(arguments[0]).getContext("2d").getImageData(92, 79, 1, 1).data);',
    [canvas],
  );
  assert.ok(core[0] > 200 && core[1] > 150, `a bright core, not ${core}`);
  await pointAt(canvas, 92, 150 - 1 - 70);
  await until(
    async () => /^pixel \(92, 70\) = \d+ · RA 186\.\d{4}°, Dec \+31\.\d{4}°$/.test(await textOf('.science-viewer__footer')),
    'the pixel and sky readout',
  );
  await execute(`[...document.querySelectorAll('.science-viewer__option')]
    .find((button) => button.textContent === 'viridis').click();`);
  await until(async () => {
    const [r, g, b] = await execute(
      'return Array.from(document.querySelector(arguments[0]).getContext("2d").getImageData(92, 79, 1, 1).data);',
      [canvas],
    );
    // The top of viridis is yellow, where magma's is a pale cream.
    return r > 200 && g > 180 && b < 120;
  }, 'the viridis colours');
});

test('a DOSCAR, which the back end reads as text, is drawn as a DOS chart', async () => {
  await screenshots('galaxy.fits', 'science-viewer-fits');
  await open('DOSCAR');
  await until(() => exists('.science-chart path'), 'the DOS chart', 60000);
  assert.equal(await textOf('.science-viewer__meta'), 'DOS · 301 points · spin-polarized');
  assert.equal(await execute('return document.querySelectorAll(".science-chart path").length;'), 2);
  await screenshots('DOSCAR', 'science-viewer-dos');
});

test('a FITS spectrum and an EIGENVAL are drawn as charts', async () => {
  await open('halpha.fits');
  await until(async () => (await textOf('.science-viewer__meta')) === 'spectrum · 400 samples', 'the spectrum', 60000);
  await open('EIGENVAL');
  await until(async () => (await textOf('.science-viewer__meta')) === 'bands · 8 bands × 40 k-points', 'the bands', 60000);
  assert.equal(await execute('return document.querySelectorAll(".science-chart path").length;'), 8);
});

// An editor pane opens text files straight in the editor, so the text-based formats are viewed
// where a user previews them: on the files screen.
test('genome tracks, a coded transcript, a phase diagram and an anomaly map render on the files screen', async () => {
  await execute(`history.pushState(null, '', '/files'); dispatchEvent(new PopStateEvent('popstate'));`);
  await until(() => exists('.files-view__entry'), 'the files screen');
  const cases = [
    ['peaks.bed', 'BED', '24 features'],
    ['coverage.bedgraph', 'BEDGRAPH', '60 features'],
    ['genes.gff3', 'GFF', '30 features'],
    ['transcripts.gtf', 'GTF', '21 features'],
    ['variants.vcf', 'VCF', '30 features'],
  ];
  for (const [name, format, count] of cases) {
    await open(name);
    await until(
      async () =>
        (await textOf('.science-viewer__title')) === format &&
        (await textOf('.science-viewer__meta'))?.includes(count) &&
        (await exists('.genome-viewer__track rect')),
      `the ${format} track`,
      60000,
    );
  }
  await screenshots('genes.gff3', 'science-viewer-genome');
  const viewers = [
    ['interviews.qcode', '2 sources · 4 codes', '.coding-viewer__span'],
    ['li-si.phase', 'Li–Si · 10 phases · 7 stable', '.science-chart polyline'],
    ['sst.anom', '60×30 grid · temp_anomaly', '.anomaly-viewer__cells'],
  ];
  for (const [name, meta, drawn] of viewers) {
    await open(name);
    await until(
      async () => (await execute('return document.querySelector(".science-viewer")?.textContent ?? "";')).includes(meta) && (await exists(drawn)),
      `the viewer of ${name}`,
      60000,
    );
    if (name.endsWith('.phase')) {
      // A higher polymorph at the same composition never draws a spike: one hull point per x.
      const hull = (await execute('return document.querySelector(".science-chart polyline").getAttribute("points");')).split(' ');
      assert.equal(new Set(hull.map((point) => point.split(',')[0])).size, hull.length);
    }
  }
});

// Glycine's heavy atoms, as each format writes them.
const GLYCINE = [
  ['N', 'N', -1.195, 0.634, 0.0],
  ['CA', 'C', 0.0, -0.2, 0.0],
  ['C', 'C', 1.283, 0.61, 0.0],
  ['O', 'O', 1.283, 1.84, 0.0],
  ['OXT', 'O', 2.4, -0.1, 0.0],
];
const pdbLine = ([name, element, x, y, z], index) =>
  'HETATM' + String(index + 1).padStart(5) + '  ' + name.padEnd(3) + ' GLY A   1    ' +
  [x, y, z].map((v) => v.toFixed(3).padStart(8)).join('') + '  1.00  0.00          ' + element.padStart(2);
const MOLECULES = {
  'glycine.pdb': `${GLYCINE.map(pdbLine).join('\n')}\nEND\n`,
  'glycine.cif': [
    'data_GLY',
    'loop_',
    ...['group_PDB', 'id', 'type_symbol', 'label_atom_id', 'label_comp_id', 'label_asym_id',
      'label_seq_id', 'Cartn_x', 'Cartn_y', 'Cartn_z', 'auth_seq_id', 'auth_asym_id'].map((f) => `_atom_site.${f}`),
    ...GLYCINE.map(([name, element, x, y, z], index) => `HETATM ${index + 1} ${element} ${name} GLY A 1 ${x} ${y} ${z} 1 A`),
    '',
  ].join('\n'),
  'glycine.sdf': [
    'glycine',
    '  hand-written',
    '',
    '  5  4  0  0  0  0  0  0  0  0999 V2000',
    ...GLYCINE.map(([, element, x, y, z]) =>
      [x, y, z].map((v) => v.toFixed(4).padStart(10)).join('') + ` ${element.padEnd(3)} 0  0  0  0  0  0  0  0  0  0  0  0`),
    '  1  2  1  0',
    '  2  3  1  0',
    '  3  4  2  0',
    '  3  5  1  0',
    'M  END',
    '$$$$',
    '',
  ].join('\n'),
};

/** Pixels of the middle of the viewer's area that are not its white, from a picture of the window. */
async function drawnPixels() {
  const box = await execute(`const box = document.querySelector('.viewer3d__area').getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height, scale: devicePixelRatio };`);
  const picture = decodePng(await windowScreenshot(desktop.webdriver, desktop.session));
  let drawn = 0;
  // The middle half holds the fitted molecule and none of the controls in the corners.
  const [left, right] = [box.x + box.width / 4, box.x + (box.width * 3) / 4].map((v) => Math.round(v * box.scale));
  const [top, bottom] = [box.y + box.height / 4, box.y + (box.height * 3) / 4].map((v) => Math.round(v * box.scale));
  for (let y = top; y < Math.min(bottom, picture.height); y += 1) {
    const row = picture.rows[y];
    for (let x = left; x < Math.min(right, picture.width); x += 1) {
      const at = x * picture.channels;
      if (765 - row[at] - row[at + 1] - row[at + 2] > 90) drawn += 1;
    }
  }
  return drawn;
}

test('PDB, mmCIF and SDF files draw their molecule', async () => {
  await execute(`history.pushState(null, '', '/files'); dispatchEvent(new PopStateEvent('popstate'));`);
  await until(() => exists('.files-view__entry'), 'the files screen');
  for (const [name, format] of [
    ['glycine.pdb', 'PDB'],
    ['glycine.cif', 'CIF'],
    ['glycine.sdf', 'SDF'],
  ]) {
    await open(name);
    await until(
      async () => {
        const failed = await textOf('.viewer3d__status[data-failed]');
        if (failed) throw new Error(`${name}: ${failed}`);
        return (await textOf('.viewer3d__info'))?.startsWith(`${format}5 atoms`);
      },
      `the molecule of ${name}`,
      60000,
    );
    let drawn = 0;
    await until(async () => (drawn = await drawnPixels()) > 300, `the pixels of ${name}`, 30000).catch((error) => {
      throw new Error(`${error.message}: ${drawn} drawn`);
    });
    if (pictures && name.endsWith('.pdb'))
      await desktop.screenshots(pictures, 'molecule-viewer-pdb', async () => {
        await open(name);
        await until(() => exists('.viewer3d__info'), 'the molecule after a reload', 60000);
        await desktop.settled();
      });
  }
});
