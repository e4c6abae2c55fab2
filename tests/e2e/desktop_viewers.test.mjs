// Office documents and molecules in the real desktop window, driven through WebKitWebDriver: a Word
// report and a workbook written by python3 with Debian's document libraries, and a PDB protein,
// each in an artifact pane of a screen.
// Usage: node desktop_viewers.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { freePort, webdriverRequest } from './webdriver_client.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_viewers.test.mjs <tamsu executable> [screenshot folder]');

const here = dirname(fileURLToPath(import.meta.url));
const home = mkdtempSync(join(tmpdir(), 'tamsu-viewers-'));
let driver;
let base;
let session;

const webdriver = (method, path, body) => webdriverRequest(base, method, path, body);
const execute = (script, args = []) =>
  webdriver('POST', `/session/${session}/execute/sync`, { script, args });
const invoke = (name, args) =>
  webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      window.__TAMSU__.invoke(arguments[0], arguments[1]).then(
        (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
    args: [name, args],
  });

async function until(condition, what, limitMs = 60000) {
  const deadline = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

const pageReady = () =>
  execute(`return document.readyState === 'complete' && !!window.__TAMSU__ &&
           document.getElementById('root').childElementCount > 0;`);

/** A helix of backbone atoms with its HELIX record, as a protein file carries one. */
function helixPdb(residues) {
  const lines = [`HELIX    1   1 ALA A    1  ALA A ${String(residues).padStart(4)}  1`];
  let serial = 1;
  for (let residue = 1; residue <= residues; residue += 1) {
    const turn = (residue * 100 * Math.PI) / 180;
    for (const [name, radius, offset, element] of [
      ['N', 1.55, -0.5, 'N'],
      ['CA', 2.3, 0, 'C'],
      ['C', 1.6, 0.5, 'C'],
      ['O', 1.2, 0.8, 'O'],
    ]) {
      const coordinates = [radius * Math.cos(turn + offset), radius * Math.sin(turn + offset), residue * 1.5];
      lines.push(
        `ATOM  ${String(serial++).padStart(5)}  ${name.padEnd(3)} ALA A${String(residue).padStart(4)}    ` +
          coordinates.map((value) => value.toFixed(3).padStart(8)).join('') +
          `  1.00  0.00          ${element.padStart(2)}`,
      );
    }
  }
  return `${lines.join('\n')}\nEND\n`;
}

before(async () => {
  // A computer signed in earlier, so the window opens on the application; the maker's service is
  // nowhere (port 9 of loopback), as these viewers need nothing of it.
  const runtime = join(home, '.local/share/org.tamsu.rudariv/runtime');
  mkdirSync(runtime, { recursive: true });
  writeFileSync(
    join(runtime, 'tamsu-device.json'),
    JSON.stringify({ access_token: 'token-e2e', lab_id: 'lab-1', lab_name: 'Growth Lab' }),
  );
  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: '', XDG_CONFIG_HOME: '', TAMSU_BASE_URL: 'http://127.0.0.1:9' },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  await until(async () => (await webdriver('GET', '/status')).ready, 'the driver');
  const created = await webdriver('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] } },
    },
  });
  session = created.sessionId;
  await until(pageReady, 'the front end');
  await webdriver('POST', `/session/${session}/window/rect`, { width: 1440, height: 900 });
  const workspace = (await invoke('workspace_path', {})).value;
  mkdirSync(workspace, { recursive: true });
  execFileSync('/usr/bin/python3', [join(here, '../../frontend/e2e/fixtures/office_files.py'), workspace], {
    timeout: 60000,
  });
  writeFileSync(join(workspace, 'helix.pdb'), helixPdb(40));

  const pane = (id, path, artifact) => ({
    kind: 'leaf',
    id,
    sessionId: null,
    artifact: { kind: 'artifact', path, filename: path, artifact },
  });
  const tree = {
    kind: 'split',
    id: 'p4',
    dir: 'row',
    sizes: [0.5, 0.5],
    children: [
      pane('p1', 'report.docx', 'report'),
      {
        kind: 'split',
        id: 'p5',
        dir: 'col',
        sizes: [0.5, 0.5],
        children: [pane('p2', 'results.xlsx', 'table'), pane('p3', 'helix.pdb', 'data')],
      },
    ],
  };
  const layout = { groups: [{ id: 'g1', name: '', tree, focusedLeafId: 'p1', zoomedLeafId: null }], activeGroupId: 'g1' };
  await execute('localStorage.setItem("ruvo.layout.v2", arguments[0]); location.reload();', [JSON.stringify(layout)]);
  await until(pageReady, 'the page with the panes');
});

after(async () => {
  if (session) await webdriver('DELETE', `/session/${session}`).catch(() => {});
  driver?.kill();
  rmSync(home, { recursive: true, force: true });
});

/** Texts inside the isolated page of the office preview in a pane. */
const officeTexts = (leaf, css) =>
  execute(
    `const host = document.querySelector('[data-leaf-id="' + arguments[0] + '"] .office-preview__host');
     return Array.from(host?.shadowRoot?.querySelectorAll(arguments[1]) ?? []).map((element) => element.textContent);`,
    [leaf, css],
  );

test('a Word report, a workbook and a protein render in their panes', async () => {
  await until(
    async () => (await officeTexts('p1', 'section')).join('').includes('Thermal stability of sample A1'),
    'the Word report',
  );
  await until(async () => (await officeTexts('p2', 'td')).includes('Melting points <by sample>'), 'the workbook');
  const molecule = await until(
    () =>
      execute(`const pane = document.querySelector('[data-leaf-id="p3"]');
        const info = pane?.querySelector('.viewer3d__info')?.textContent;
        const failed = pane?.querySelector('.viewer3d__status[data-failed]')?.textContent;
        return info || failed ? { info, failed, canvas: !!pane.querySelector('.viewer3d__area canvas') } : null;`),
    'the molecule',
  );
  assert.deepEqual(molecule, { info: 'PDB160 atoms', failed: undefined, canvas: true });
  if (pictures) {
    mkdirSync(pictures, { recursive: true });
    for (const theme of ['light', 'dark']) {
      await execute('localStorage.setItem("ruvo.theme.v2", arguments[0]); location.reload();', [theme]);
      await until(pageReady, 'the reloaded page');
      for (const [width, height] of [
        [1440, 900],
        [1000, 640],
      ]) {
        await webdriver('POST', `/session/${session}/window/rect`, { width, height });
        await until(() => execute(`return !!document.querySelector('[data-leaf-id="p3"] .viewer3d__info');`), 'the molecule again');
        await new Promise((resolve) => setTimeout(resolve, 1500));
        const png = Buffer.from(await webdriver('GET', `/session/${session}/screenshot`), 'base64');
        writeFileSync(join(pictures, `desktop-viewers-${theme}-${width}x${height}.png`), png);
      }
    }
  }
});
