// Terminal and notebook panes in the real desktop window, driven through WebKitWebDriver: the
// user's bash in a pseudo-terminal, and notebooks run in the real Python and R kernels.
// Usage: node work_panes.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { deflateSync } from 'node:zlib';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';
import { decodePng, longestInkRun } from './png_pixels.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: work_panes.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-panes-'));

// A small bar chart as a PNG, as a plotting library would leave in a notebook.
function chartPng(width, height) {
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = table[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(4);
    head.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(body));
    return Buffer.concat([head, body, tail]);
  };
  const bars = [0.35, 0.55, 0.45, 0.8, 0.65, 0.95];
  const rows = [];
  for (let y = 0; y < height; y += 1) {
    const row = [0];
    for (let x = 0; x < width; x += 1) {
      const slot = Math.floor((x / width) * bars.length);
      const inBar = x % (width / bars.length) > 6 && height - y < bars[slot] * (height - 10);
      row.push(...(inBar ? [42, 120, 214] : y === height - 1 ? [120, 120, 120] : [255, 255, 255]));
    }
    rows.push(Buffer.from(row));
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]).toString('base64');
}
const PNG = chartPng(240, 120);
let desktop;
let workspace;

const webdriver = (method, path, body) => desktop.request(method, path, body);
const execute = (script, args) => desktop.execute(script, args);
const invoke = (name, args) => desktop.invoke(name, args);
const pageReady = () => desktop.pageReady();
const click = (css) => desktop.click(css);
const typeInto = (css, text) => desktop.typeInto(css, text);
const textOf = (css) => desktop.textOf(css);
const exists = (css) => desktop.exists(css);
const byLabel = (label) => `[aria-label="${label}"]`;

// Text typed into the terminal as keys; WebDriver's Enter is U+E007.
const typeInTerminal = (leaf, text) =>
  typeInto(`[data-leaf-id="${leaf}"] .xterm-helper-textarea`, text.replaceAll('\n', '\uE007'));

function notebook(kernelspec, cells) {
  return JSON.stringify({
    cells: cells.map((cell, n) => ({ id: `c${n}`, metadata: { tags: ['from-test'] }, ...cell })),
    metadata: { kernelspec, custom: { kept: true } },
    nbformat: 4,
    nbformat_minor: 5,
  });
}

async function snapshot(name) {
  if (!pictures) return;
  mkdirSync(pictures, { recursive: true });
  await desktop.screenshot(join(pictures, `${name}.png`));
}

async function screenshots(name) {
  if (!pictures) return;
  await desktop.screenshots(pictures, name, async () => {
    await until(() => exists('.terminal-pane__screen .xterm-screen'), 'the terminal after a reload');
    rmSync(join(workspace, 'listed.flag'), { force: true });
    await typeInTerminal('p1', 'clear; ls; python3 --version; touch listed.flag\n');
    await until(() => existsSync(join(workspace, 'listed.flag')), 'the listing');
  });
}

before(async () => {
  // The maker's service is nowhere, as these panes need nothing of it.
  signIn(home);
  desktop = await openDesktopWindow({ executable, home, env: { SHELL: '/bin/bash' } });
  await until(pageReady, 'the front end');
  await desktop.setSize(1440, 900);
  workspace = (await invoke('workspace_path', {})).value;
  mkdirSync(workspace, { recursive: true });
  writeFileSync(join(workspace, 'notes.txt'), 'notes of the test\n');
  writeFileSync(
    join(workspace, 'analysis.ipynb'),
    notebook({ name: 'python3', display_name: 'Python 3', language: 'python' }, [
      { cell_type: 'markdown', source: '# Growth' },
      { cell_type: 'code', execution_count: null, source: 'print(6 * 7)', outputs: [] },
      {
        cell_type: 'code',
        execution_count: 2,
        source: 'plot()',
        outputs: [{ output_type: 'display_data', metadata: {}, data: { 'image/png': PNG, 'text/plain': '<Figure>' } }],
      },
      { cell_type: 'code', execution_count: null, source: 'print("fitting 3 points")\n1 / 0', outputs: [] },
    ]),
  );
  writeFileSync(
    join(workspace, 'stats.ipynb'),
    notebook({ name: 'ir', display_name: 'R' }, [
      { cell_type: 'code', execution_count: null, source: 'cat(sum(1:10), "\\n")', outputs: [] },
    ]),
  );
  const leaf = (id, content) => ({ kind: 'leaf', id, sessionId: null, content });
  const tree = {
    kind: 'split',
    id: 'p4',
    dir: 'row',
    sizes: [0.5, 0.5],
    children: [
      leaf('p1', { kind: 'terminal', cwd: workspace, command: 'echo started >> starts.log' }),
      {
        kind: 'split',
        id: 'p5',
        dir: 'col',
        sizes: [0.6, 0.4],
        children: [
          leaf('p2', { kind: 'notebook', path: 'analysis.ipynb', root: 'workspace' }),
          leaf('p3', { kind: 'notebook', path: 'stats.ipynb', root: 'workspace' }),
        ],
      },
    ],
  };
  const layout = { groups: [{ id: 'g1', name: '', tree, focusedLeafId: 'p1', zoomedLeafId: null }], activeGroupId: 'g1' };
  await desktop.setLayout(layout);
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a terminal pane runs bash, types its start command once, and finds text', async () => {
  await until(() => exists('[data-leaf-id="p1"] .xterm-helper-textarea'), 'the terminal');
  const probe = async () => (await invoke('terminal_probe', {})).value ?? {};
  await until(async () => 'p1' in (await probe()), 'the shell');
  await until(() => execute('return document.fonts.status === "loaded";'), 'the fonts');
  await snapshot('work-panes-first');

  await typeInTerminal('p1', 'echo $$ > shell.pid; echo marker-$((6*7))\n');
  await until(() => existsSync(join(workspace, 'shell.pid')), 'the typed command');
  const pid = readFileSync(join(workspace, 'shell.pid'), 'utf8').trim();

  // The find bar searches the terminal's buffer: the start command's output and ours.
  await click('[data-leaf-id="p1"] .xterm-helper-textarea');
  await webdriver('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: '\uE009' },
          { type: 'keyDown', value: 'f' },
          { type: 'keyUp', value: 'f' },
          { type: 'keyUp', value: '\uE009' },
        ],
      },
    ],
  });
  await until(() => exists(`[data-leaf-id="p1"] input${byLabel('Find')}`), 'the find bar');
  await typeInto(`[data-leaf-id="p1"] input${byLabel('Find')}`, 'marker-42');
  await until(async () => (await textOf('.find-bar__count')) === '1/1', 'one match of our output');
  await snapshot('terminal-find');
  await click(`[data-leaf-id="p1"] ${byLabel('Close find')}`);

  // A reload finds the same shell still running: the start command is not typed again.
  await desktop.reload();
  await until(() => exists('[data-leaf-id="p1"] .xterm-helper-textarea'), 'the terminal again');
  await typeInTerminal('p1', 'echo $$ > shell-again.pid\n');
  await until(() => existsSync(join(workspace, 'shell-again.pid')), 'the second command');
  assert.equal(readFileSync(join(workspace, 'shell-again.pid'), 'utf8').trim(), pid, 'the same shell');
  assert.equal(readFileSync(join(workspace, 'starts.log'), 'utf8'), 'started\n', 'the start command ran once');

  // Filling the screen draws the pane anew; its terminal, shell and scrollback stay.
  await click(`[data-leaf-id="p1"] ${byLabel('Fill the screen')}`);
  await until(async () => !(await exists('[data-leaf-id="p2"]')), 'the zoomed pane');
  await until(() => exists('[data-leaf-id="p1"] .xterm-helper-textarea'), 'the terminal in its new place');
  await typeInTerminal('p1', 'echo $$ > shell-zoomed.pid\n');
  await until(() => existsSync(join(workspace, 'shell-zoomed.pid')), 'a command after the move');
  assert.equal(readFileSync(join(workspace, 'shell-zoomed.pid'), 'utf8').trim(), pid);
  await click(`[data-leaf-id="p1"] ${byLabel('Restore the layout')}`);
  await until(() => exists('[data-leaf-id="p2"]'), 'the restored layout');
});

test('after a full-screen program, the next output is on the screen within a second of its delivery', async () => {
  // What the pane shows, read from the window's pixels whichever renderer draws it: a line of block
  // characters is one long run of ink, as wide as the blocks.
  const drawnRun = async () => {
    const screen = await desktop.find('[data-leaf-id="p1"] .xterm-screen');
    return longestInkRun(decodePng(Buffer.from(await webdriver('GET', `/element/${screen}/screenshot`), 'base64')));
  };
  const printBlocks = async (count) => {
    await typeInTerminal('p1', `clear; printf '\\n%.0s' 1 2 3; printf '\\u2588%.0s' $(seq ${count}); echo; touch blocks-${count}.flag\n`);
    // The shell writes the flag after it has printed the line, so the line has left the back end.
    await until(() => existsSync(join(workspace, `blocks-${count}.flag`)), `the ${count} blocks printed`);
  };
  // Before any full-screen program: the width of one block.
  await printBlocks(10);
  let first = 0;
  await until(async () => (first = await drawnRun()) > 40, 'the first blocks drawn');
  const cell = first / 10;
  for (const count of [30, 50]) {
    await typeInTerminal('p1', `vim -u NONE -N -c 'call writefile([], "vim-${count}.up")' fullscreen.txt\n`);
    await until(() => existsSync(join(workspace, `vim-${count}.up`)), 'vim');
    await typeInTerminal('p1', ':q\n');
    // Wider than any line drawn before, so a screen left from earlier cannot pass for it.
    await printBlocks(count);
    await until(async () => (await drawnRun()) >= (count - 1) * cell, `${count} blocks drawn within a second`, 1000);
  }
});

test('a file path printed in the terminal opens through the link menu', async () => {
  await typeInTerminal('p1', `clear; printf '%s\\n' "$PWD/notes.txt"; touch path-printed.flag\n`);
  // The shell writes the flag after it has printed the path, so the path has left the back end.
  await until(() => existsSync(join(workspace, 'path-printed.flag')), 'the path printed');
  const screen = await execute(`const box = document.querySelector('[data-leaf-id="p1"] .xterm-screen').getBoundingClientRect();
    return { x: box.left, y: box.top };`);
  // The first line holds the path; its exact height depends on the font, so a few heights are
  // tried, again until the page has drawn the path and one of them opens the menu. The path is a
  // link once the back end has found the file, which a busy machine may take long to answer: the
  // click waits for the pointer to show the link.
  const pointer = (...actions) =>
    webdriver('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  const openLinkMenu = async () => {
    for (const dy of [5, 9, 13, 17]) {
      const at = (dx) => ({ type: 'pointerMove', duration: 50, x: Math.round(screen.x + dx), y: Math.round(screen.y + dy), origin: 'viewport' });
      await pointer(at(30), at(40));
      const onLink = () => exists('[data-leaf-id="p1"] .xterm-cursor-pointer');
      if (!(await until(onLink, 'the path under the pointer as a link', 5000).catch(() => false))) continue;
      await pointer({ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
      if (await until(() => exists('.link-menu'), 'a look for the link menu', 5000).catch(() => false)) return true;
    }
    return false;
  };
  await until(openLinkMenu, 'the link menu').catch(async (error) => {
    const rows = await execute(`return document.querySelector('[data-leaf-id="p1"] .xterm-rows')?.innerText.slice(0, 400) ?? 'not drawn as text';`);
    throw new Error(`${error.message}; the terminal shows ${rows}`);
  });
  await snapshot('terminal-link-menu');
  assert.match(await textOf('.link-menu__head'), /notes\.txt$/);
  await execute(`[...document.querySelectorAll('.link-menu [role="menuitem"]')]
    .find((item) => item.querySelector('span').textContent === 'Open file').click();`);
  await until(
    async () => (await execute('return [...document.querySelectorAll(".pane__title")].map((t) => t.textContent);')).includes('notes.txt'),
    'an editor pane of the file on a new screen',
  );
});

test('notebooks run Python and R cells in the real kernels, save, and stay valid', async () => {
  await execute(`document.querySelector('.screen-view__bar [role="tab"]')?.click();`);
  await until(() => exists('[data-leaf-id="p2"] .notebook-cell'), 'the Python notebook');
  assert.equal(await textOf('[data-leaf-id="p2"] .notebook__badge'), 'Python');
  assert.equal(await textOf('[data-leaf-id="p3"] .notebook__badge'), 'R');
  const figure = await execute(`const image = document.querySelector('[data-leaf-id="p2"] img[alt="Cell 3 figure"]');
    return image && image.complete && image.naturalWidth;`);
  assert.equal(figure, 240, 'the PNG output is shown');

  await execute(`document.querySelectorAll('[data-leaf-id="p2"] [aria-label="Run"]')[0].click();`);
  await until(async () => (await textOf('[data-leaf-id="p2"] .notebook-cell:nth-child(2) .notebook-cell__output')) === '42', 'the Python output', 60000);
  await execute(`document.querySelector('[data-leaf-id="p3"] [aria-label="Run"]').click();`);
  await until(async () => (await textOf('[data-leaf-id="p3"] .notebook-cell__output'))?.trim() === '55', 'the R output', 60000);

  await until(async () => (await textOf('[data-leaf-id="p2"] .notebook__state')) === 'Saved', 'the save');
  await until(() => JSON.parse(readFileSync(join(workspace, 'analysis.ipynb'), 'utf8')).cells[1].outputs.length > 0, 'the saved output');
  for (const name of ['analysis.ipynb', 'stats.ipynb']) {
    const text = readFileSync(join(workspace, name), 'utf8');
    execFileSync('/usr/bin/python3', ['-c', 'import json, sys, nbformat; nbformat.validate(json.load(sys.stdin))'], {
      input: text,
      timeout: 20000,
    });
  }
  const saved = JSON.parse(readFileSync(join(workspace, 'analysis.ipynb'), 'utf8'));
  assert.deepEqual(saved.cells[1].outputs, [{ output_type: 'stream', name: 'stdout', text: '42\n' }]);
  assert.equal(saved.cells[1].execution_count, 3, 'one more than the highest count');
  assert.deepEqual(saved.cells[2].outputs[0].data['image/png'], PNG, 'the untouched image is kept');
  assert.deepEqual(saved.metadata.custom, { kept: true });
  assert.deepEqual(saved.cells.map((cell) => cell.id), ['c0', 'c1', 'c2', 'c3']);
  await screenshots('work-panes');
});

test('a cell that prints and then fails shows both, and saves them as Jupyter reads them', async () => {
  const cell = '[data-leaf-id="p2"] .notebook-cell:nth-child(4)';
  // The pictures before this reloaded the page.
  await until(() => exists(`${cell} [aria-label="Run"]:not([disabled])`), 'the failing cell');
  await execute(`document.querySelector(arguments[0]).click();`, [`${cell} [aria-label="Run"]`]);
  await until(
    async () => (await textOf(`${cell} .notebook-cell__output--error`))?.includes('ZeroDivisionError: division by zero'),
    'the failure',
    60000,
  );
  assert.equal(await textOf(`${cell} .notebook-cell__output:not(.notebook-cell__output--error)`), 'fitting 3 points');
  const file = join(workspace, 'analysis.ipynb');
  await until(() => JSON.parse(readFileSync(file, 'utf8')).cells[3].outputs.length === 2, 'the saved outputs');
  const text = readFileSync(file, 'utf8');
  // nbformat's own reader takes the failure as an error output, with its name and value.
  const read = execFileSync(
    '/usr/bin/python3',
    [
      '-c',
      'import sys, nbformat; nb = nbformat.reads(sys.stdin.read(), as_version=4); nbformat.validate(nb); ' +
        'print(*[o.output_type + "|" + o.get("ename", o.get("text", "")).strip() for o in nb.cells[3].outputs], sep="\\n")',
    ],
    { input: text, timeout: 20000, encoding: 'utf8' },
  );
  assert.deepEqual(read.trim().split('\n'), ['stream|fitting 3 points', 'error|ZeroDivisionError']);
  assert.equal(JSON.parse(text).cells[3].outputs[1].evalue, 'division by zero');
});

test('closing a terminal that was typed into asks first, and ends its shell', async () => {
  await desktop.reload('localStorage.setItem("ruvo.theme.v2", "light")', [], 'the page');
  await until(() => exists('[data-leaf-id="p1"] .xterm-helper-textarea'), 'the terminal');
  await typeInTerminal('p1', 'true\n');
  const asked = async () => (await textOf('[role="dialog"] h2')) === 'Close this terminal?';
  const answer = (label) =>
    execute(`[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent === arguments[0]).click();`, [
      label,
    ]);

  // Ctrl+W with the pane's header, not the terminal, holding the focus asks as the close button does.
  await click('[data-leaf-id="p1"] .pane__header');
  assert.equal(await execute('return document.activeElement?.classList.contains("xterm-helper-textarea") ?? false;'), false);
  await webdriver('POST', '/actions', {
    actions: [
      {
        type: 'key',
        id: 'keys',
        actions: [
          { type: 'keyDown', value: '\uE009' },
          { type: 'keyDown', value: 'w' },
          { type: 'keyUp', value: 'w' },
          { type: 'keyUp', value: '\uE009' },
        ],
      },
    ],
  });
  await webdriver('DELETE', '/actions');
  await until(asked, 'the question after Ctrl+W');
  await answer('Cancel');
  await until(async () => !(await exists('[role="dialog"]')), 'the question to go');
  assert.ok(await exists('[data-leaf-id="p1"] .xterm-helper-textarea'), 'Cancel keeps the terminal');

  await click(`[data-leaf-id="p1"] ${byLabel('Close pane')}`);
  await until(asked, 'the question');
  await until(
    () => execute('return document.querySelector(\'[role="dialog"]\').getAnimations({ subtree: true }).length === 0;'),
    'the question to settle',
  );
  await snapshot('terminal-close-question');
  await answer('Close terminal');
  await until(async () => !(await exists('[data-leaf-id="p1"]')), 'the closed pane');
  await until(async () => !('p1' in ((await invoke('terminal_probe', {})).value ?? {})), 'the shell to end');
});
