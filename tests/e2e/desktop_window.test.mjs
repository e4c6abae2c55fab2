// The real desktop application in its real window, driven through WebKitWebDriver.
// Usage: node desktop_window.test.mjs <tamsu executable>   (needs a display: run under xvfb-run)
import { execFileSync, spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { endDriverSession, until } from './desktop_session.mjs';
import { freePort, webdriverRequest, windowScreenshot } from './webdriver_client.mjs';

const executable = process.argv[2];
if (!executable) throw new Error('usage: desktop_window.test.mjs <tamsu executable>');

const home = mkdtempSync(join(tmpdir(), 'tamsu-e2e-'));
const fakes = join(import.meta.dirname, '../fakes');
const openerLog = join(home, 'opened.txt');
let driver;
let base;
let session;

function webdriver(method, path, body) {
  return webdriverRequest(base, method, path, body);
}

// Runs a script in the page; `call(name, args)` settles with {ok, value} or {ok: false, error}.
function invoke(name, args) {
  return webdriver('POST', `/session/${session}/execute/async`, {
    script: `const done = arguments[arguments.length - 1];
      window.__TAMSU__.invoke(arguments[0], arguments[1]).then(
        (value) => done({ ok: true, value }),
        (error) => done({ ok: false, error }));`,
    args: [name, args],
  });
}

// True when the PNG's pixel rows hold more than a handful of distinct byte values.
function pngHasContent(png) {
  let offset = 8;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('ascii', offset + 4, offset + 8);
    if (type === 'IDAT') data.push(png.subarray(offset + 8, offset + 8 + length));
    offset += 12 + length;
  }
  const pixels = inflateSync(Buffer.concat(data));
  return new Set(pixels).size > 8;
}

// The maker's web service on loopback: one device code, confirmed in the browser at the third poll.
const service = { polls: [], starts: 0 };
const makerService = createHttpServer((request, response) => {
  let body = '';
  request.on('data', (chunk) => (body += chunk));
  request.on('end', () => {
    const answer = (status, value) =>
      response.writeHead(status, { 'content-type': 'application/json' }).end(JSON.stringify(value));
    if (request.url === '/api/desktop/device/start') {
      service.starts++;
      return answer(200, {
        device_code: 'device-e2e',
        user_code: 'WXYZ-2345',
        verification_uri: 'https://tamsu.example/device',
        verification_uri_complete: 'https://tamsu.example/device?code=WXYZ-2345',
        expires_in: 600,
        interval: 1,
      });
    }
    if (request.url === '/api/desktop/device/poll') {
      service.polls.push(JSON.parse(body).device_code);
      if (service.polls.length < 3) return answer(400, { error: 'authorization_pending' });
      return answer(200, { access_token: 'token-e2e', lab_id: 'lab-1', lab_name: 'Growth Lab' });
    }
    answer(404, { error: 'not_found' });
  });
});

before(async () => {
  await new Promise((resolve) => makerService.listen(0, '127.0.0.1', resolve));
  const port = await freePort();
  base = `http://127.0.0.1:${port}`;
  driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: '',
      XDG_CONFIG_HOME: '',
      TAMSU_BASE_URL: `http://127.0.0.1:${makerService.address().port}`,
      // The browser that would show the confirmation page: a stand-in records what it was given.
      PATH: `${fakes}:${process.env.PATH}`,
      TAMSU_FAKE_OPENER_LOG: openerLog,
    },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  await until(async () => (await webdriver('GET', '/status')).ready, 'the driver');
  const created = await webdriver('POST', '/session', {
    capabilities: {
      alwaysMatch: { 'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] } },
    },
  });
  session = created.sessionId;
  await until(
    async () =>
      (await webdriver('POST', `/session/${session}/execute/sync`, {
        script: `return document.readyState === 'complete' && !!window.__TAMSU__ &&
                 document.getElementById('root').childElementCount > 0;`,
        args: [],
      })) === true,
    'the front end',
  );
});

after(async () => {
  if (driver) await endDriverSession(driver, async () => session && webdriver('DELETE', `/session/${session}`));
  makerService.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('a new computer signs in by device code before the application starts', async () => {
  const script = (body) =>
    webdriver('POST', `/session/${session}/execute/sync`, { script: body, args: [] });
  const button = () =>
    script(`return [...document.querySelectorAll('button')].find((b) => b.textContent === 'Sign in with Tamsu') ?? null;`);
  await until(async () => (await button()) !== null, 'the sign-in screen');
  // The page was served knowing that it opens on the sign-in, so its static part drew the whole
  // screen, in the window's language, before the scripts ran; hidden now that the screen is drawn.
  assert.deepEqual(
    await script(`return [document.documentElement.dataset.startScreen,
      document.documentElement.dataset.startLocale,
      getComputedStyle(document.querySelector('.start-frame')).display];`),
    ['sign-in', 'en', 'none'],
  );
  // Shown again in the screen's place, it is the same screen: every part in the same box, in the
  // same colours and font.
  const drawn = (card) =>
    script(`const card = document.querySelector(${JSON.stringify(card)});
      return [card, ...card.querySelectorAll('svg, h1, p, button')]
        .filter((part) => getComputedStyle(part).display !== 'none')
        .map((part) => {
          const box = part.getBoundingClientRect();
          const style = getComputedStyle(part);
          return [part.tagName, part === card ? null : part.innerText?.trim(),
                  box.x, box.y, box.width, box.height, style.color, style.backgroundColor, style.font, style.strokeWidth];
        });`);
  const byScreen = await drawn('#root .sign-in__card');
  await script(`document.getElementById('root').style.visibility = 'hidden';
    document.querySelector('.start-frame').style.display = 'grid';`);
  const byStaticPage = await drawn('.start-frame .sign-in__card');
  await script(`document.getElementById('root').style.visibility = '';
    document.querySelector('.start-frame').style.display = '';`);
  assert.equal(byScreen.length, 6);
  assert.deepEqual(byStaticPage, byScreen);
  // Nothing of the application runs before the sign-in: no agent server was asked for.
  const logFile = join(home, '.local/share/org.tamsu.rudariv/debug.log');
  const log = existsSync(logFile) ? readFileSync(logFile, 'utf8') : '';
  assert.doesNotMatch(log, /bootstrap: runtime at/);
  await script(`[...document.querySelectorAll('button')].find((b) => b.textContent === 'Sign in with Tamsu').click();`);
  await until(async () => (await script('return document.body.textContent')).includes('WXYZ-2345'), 'the code');
  // What the main area shows from the confirmation on, noted by the page itself as it changes.
  await script(`
    const seen = (window.__firstStart = {});
    const note = () => {
      const now = performance.now();
      for (const [name, css] of [['screen', '.screen-view'], ['starting', '.starting-agent'], ['home', '.starters']])
        if (seen[name] === undefined && document.querySelector(css)) seen[name] = now;
      if (seen.starting !== undefined && document.querySelector('.starting-agent') && !seen.steps)
        seen.steps = [...document.querySelectorAll('.starting-agent__step')].map((step) => step.textContent);
    };
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true });`);
  await until(() => existsSync(openerLog), 'the confirmation page to be opened');
  assert.equal(readFileSync(openerLog, 'utf8').trim(), 'https://tamsu.example/device?code=WXYZ-2345');
  await until(async () => (await script('return location.pathname')) === '/live', 'the application', 120000);
  assert.deepEqual(service.polls, ['device-e2e', 'device-e2e', 'device-e2e']);
  assert.equal(service.starts, 1);
  // The agent's start is a state of its own as soon as the screens are there, and the home
  // screen takes its place once the agent answers.
  await until(
    async () => await script("return !!document.querySelector('.starters') && !document.querySelector('.starting-agent')"),
    'the home screen in place of the starting state',
    120000,
  );
  const seen = await script('return window.__firstStart');
  assert.ok(seen.starting !== undefined, `the starting state was never shown: ${JSON.stringify(seen)}`);
  assert.ok(seen.starting - seen.screen < 1000, `the main area was blank first: ${JSON.stringify(seen)}`);
  assert.ok(seen.starting < seen.home, JSON.stringify(seen));
  assert.deepEqual(seen.steps, ['Starting the agent server', 'Waiting for it to answer']);
  assert.deepEqual(await invoke('tamsu_status', {}), {
    ok: true,
    value: { managed: true, signedIn: true, labName: 'Growth Lab' },
  });
});

test('the window shows the embedded front end', async () => {
  // The window opens "/index.html"; the front end's router replaces it with its first screen.
  const where = () =>
    webdriver('POST', `/session/${session}/execute/sync`, {
      script: 'return [document.title, location.origin, location.pathname]',
      args: [],
    });
  await until(async () => (await where())[2] === '/live', 'the first screen');
  assert.deepEqual(await where(), ['Tamsu', 'tamsu://localhost', '/live']);
  // The first frames may not be painted yet when the page reports ready.
  let screenshot;
  await until(async () => {
    screenshot = await windowScreenshot(webdriver, session);
    return pngHasContent(screenshot);
  }, 'a painted window', 120000);
  if (process.env.TAMSU_E2E_SCREENSHOT) writeFileSync(process.env.TAMSU_E2E_SCREENSHOT, screenshot);
});

test('a command goes to the back end and its answer comes back', async () => {
  assert.deepEqual(await invoke('log_debug', { message: 'hello from the page' }), {
    ok: true,
    value: null,
  });
  const log = readFileSync(join(home, '.local/share/org.tamsu.rudariv/debug.log'), 'utf8');
  assert.match(log, /^\d+ hello from the page\n$/m);
});

test('the page starts the agent server through the back end and connects to it', async () => {
  const logFile = join(home, '.local/share/org.tamsu.rudariv/debug.log');
  const connected = () => /^\d+ connect OK$/m.test(readFileSync(logFile, 'utf8'));
  await until(connected, 'the page to connect to the agent server', 120000);
  const log = readFileSync(logFile, 'utf8');
  assert.match(log, /^\d+ bootstrap: runtime at http:\/\/127\.0\.0\.1:\d+$/m);
  assert.match(log, /^\d+ connect → http:\/\/127\.0\.0\.1:\d+$/m);
  // The event stream's address carries the credential: it never reaches the log.
  const password = (await invoke('runtime_password', {})).value;
  const credential = Buffer.from(`opencode:${password}`).toString('base64');
  for (const secret of [password, credential, encodeURIComponent(credential), 'auth_token='])
    assert.equal(log.includes(secret), false, `the debug log holds ${secret}`);
});

test("the status bar shows the application's processes and the agent server's port", async () => {
  const script = (body) => webdriver('POST', `/session/${session}/execute/sync`, { script: body, args: [] });
  const runtime = (await invoke('start_runtime', {})).value;
  const port = new URL(runtime).port;
  const barText = () => script(`return document.querySelector('footer.status-bar')?.textContent ?? ''`);
  await until(async () => /\d+ ports?/.test(await barText()), 'the ports item', 90000);
  // The resources item reads the memory and the number of processes the application started.
  assert.match(await barText(), /\d+(\.\d+)? [MG]B·\d+/);
  const openPorts = `[...document.querySelectorAll('footer.status-bar button')]
    .find((b) => / ports?$/.test(b.textContent)).click();`;
  await script(openPorts);
  const listed = () =>
    script(`return [...document.querySelectorAll('.status-popover .status-list__port')].map((e) => e.textContent)`);
  // The agent server listens by the time the page has connected to it; a poll may still be under way.
  await until(async () => {
    if ((await listed()).includes(port)) return true;
    await script(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
    await new Promise((resolve) => setTimeout(resolve, 300));
    await script(openPorts);
    return false;
  }, "the agent server's port in the ports list", 90000);
  await script(`document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));`);
});

test('unknown commands and operations outside the capability are refused', async () => {
  assert.deepEqual(await invoke('no_such_command', {}), {
    ok: false,
    error: 'Command no_such_command not found',
  });
  const refused = await invoke('plugin:window|set_title', { title: 'x' });
  assert.equal(refused.ok, false);
  assert.match(refused.error, /plugin:window\|set_title/);
});

test('a page of another origin in a frame finds no way to the back end', async () => {
  // A workspace file as the preview server serves it: the one other origin our page frames.
  const workspace = (await invoke('workspace_path', {})).value;
  mkdirSync(workspace, { recursive: true });
  writeFileSync(join(workspace, 'previewed.html'), '<!doctype html><p>previewed</p>');
  const address = (await invoke('preview_url', { path: 'previewed.html' })).value;
  const execute = (script, args = []) =>
    webdriver('POST', `/session/${session}/execute/sync`, { script, args });
  try {
    await execute(
      `const frame = document.createElement('iframe');
       frame.id = 'preview-under-test';
       frame.src = arguments[0];
       document.body.append(frame);`,
      [address],
    );
    const frame = await execute(`return document.getElementById('preview-under-test');`);
    await webdriver('POST', `/session/${session}/frame`, { id: frame });
    await until(async () => (await execute('return document.body?.textContent ?? "";')).includes('previewed'), 'the frame');
    assert.deepEqual(
      await execute('return [typeof window.__TAMSU__, typeof window.webkit?.messageHandlers?.tamsu];'),
      ['undefined', 'undefined'],
    );
  } finally {
    await webdriver('POST', `/session/${session}/frame/parent`, {});
    await execute(`document.getElementById('preview-under-test')?.remove();`);
  }
});

test('commands still reach the back end after the page reloads', async () => {
  // The old page answers until the reload starts: only the new one, unmarked, counts.
  await webdriver('POST', `/session/${session}/execute/sync`, {
    script: 'window.__tamsuLeaving = true; location.reload();',
    args: [],
  });
  await until(
    async () =>
      (await webdriver('POST', `/session/${session}/execute/sync`, {
        script: `return !window.__tamsuLeaving && document.readyState === 'complete' && !!window.__TAMSU__ &&
                 document.getElementById('root').childElementCount > 0;`,
        args: [],
      })) === true,
    'the reloaded front end',
  );
  assert.deepEqual(await invoke('log_debug', { message: 'hello after a reload' }), {
    ok: true,
    value: null,
  });
});

const execute = (script, args = []) =>
  webdriver('POST', `/session/${session}/execute/sync`, { script, args });

test('a viewer window opens with its label, title and size on "/detached", and closes itself', async () => {
  const main = await webdriver('GET', `/session/${session}/window`);
  const label = `viewer-${randomUUID()}`;
  const options = {
    label,
    url: `/detached?directory=${encodeURIComponent(home)}&path=notes.txt`,
    title: 'notes.txt — Tamsu',
    width: 920,
    height: 720,
    center: true,
  };
  assert.deepEqual(await invoke('plugin:webview|create_webview_window', { options }), {
    ok: true,
    value: null,
  });
  assert.deepEqual(await invoke('plugin:webview|create_webview_window', { options }), {
    ok: false,
    error: `a window with the label \`${label}\` already exists`,
  });
  assert.deepEqual(
    await invoke('plugin:webview|create_webview_window', {
      options: { ...options, label: 'viewer-1' },
    }),
    {
      ok: false,
      error: 'only viewer windows, labelled "viewer-" and a UUID, may be created: `viewer-1`',
    },
  );

  let viewer;
  await until(async () => {
    const handles = await webdriver('GET', `/session/${session}/window/handles`);
    viewer = handles.find((handle) => handle !== main);
    return handles.length === 2 && viewer !== undefined;
  }, 'the viewer window');
  await webdriver('POST', `/session/${session}/window`, { handle: viewer });
  try {
    await until(
      async () =>
        (await execute('return document.readyState === "complete" && location.pathname;')) ===
        '/detached',
      'the detached page',
    );
    assert.equal(
      await execute('return new URLSearchParams(location.search).get("path");'),
      'notes.txt',
    );
    assert.deepEqual(await invoke('plugin:window|title', {}), {
      ok: true,
      value: 'notes.txt — Tamsu',
    });
    const rect = await webdriver('GET', `/session/${session}/window/rect`);
    assert.deepEqual([rect.width, rect.height], [920, 720]);
    // The viewer has the same grants as "main", and none beyond them.
    const refused = await invoke('plugin:window|set_title', { title: 'x' });
    assert.deepEqual(refused, {
      ok: false,
      error: `plugin:window|set_title not allowed on window "${label}"`,
    });
    // The close waits a moment, so the driver hears this script's answer before the window goes.
    await execute(`setTimeout(() => window.__TAMSU__.invoke('plugin:window|close', {}), 200); return true;`);
  } finally {
    await webdriver('POST', `/session/${session}/window`, { handle: main });
  }
  await until(
    async () => (await webdriver('GET', `/session/${session}/window/handles`)).length === 1,
    'the viewer to close',
  );
});

test('the window theme follows the page and the page zoom is set', async () => {
  for (const theme of ['dark', 'light']) {
    assert.deepEqual(await invoke('plugin:window|set_theme', { theme }), {
      ok: true,
      value: null,
    });
    assert.deepEqual(await invoke('plugin:window|theme', {}), {
      ok: true,
      value: theme,
    });
  }
  assert.deepEqual(await invoke('plugin:window|set_theme', { theme: 'blue' }), {
    ok: false,
    error: 'unknown theme: "blue"',
  });

  const width = () => execute('return window.innerWidth;');
  const unzoomed = await width();
  assert.deepEqual(await invoke('plugin:webview|set_webview_zoom', { value: 2 }), {
    ok: true,
    value: null,
  });
  await until(
    async () => Math.abs((await width()) - unzoomed / 2) <= 1,
    'the page at twice its size',
  );
  assert.deepEqual(await invoke('plugin:webview|set_webview_zoom', { value: 0 }), {
    ok: false,
    error: 'the zoom is out of range',
  });
  assert.deepEqual(await invoke('plugin:webview|set_webview_zoom', { value: 1 }), {
    ok: true,
    value: null,
  });
  await until(async () => (await width()) === unzoomed, 'the page at its own size');
});

test('text copied by the page is on the clipboard of every X client, and back', async () => {
  const copied = 'copied from the page: ✓ "quotes" and\nlines';
  assert.deepEqual(await invoke('plugin:clipboard-manager|write_text', { text: copied }), {
    ok: true,
    value: null,
  });
  assert.deepEqual(await invoke('plugin:clipboard-manager|read_text', {}), {
    ok: true,
    value: copied,
  });
  const xclip = (args, input) =>
    execFileSync('xclip', ['-selection', 'clipboard', ...args], {
      input,
      encoding: 'utf8',
      timeout: 10000,
      stdio: [input === undefined ? 'ignore' : 'pipe', 'pipe', 'ignore'],
    });
  assert.equal(xclip(['-o']), copied);
  // xclip stays behind to serve its text until another client takes the clipboard. The one that
  // stays takes the clipboard after the one started here has ended, so the page reads the old text
  // until then.
  execFileSync('xclip', ['-selection', 'clipboard', '-i'], {
    input: 'from another client',
    timeout: 10000,
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  const read = await until(async () => {
    const answer = await invoke('plugin:clipboard-manager|read_text', {});
    return (!answer.ok || answer.value !== copied) && answer;
  }, 'the clipboard to hold the other client\'s text', 30000);
  assert.deepEqual(read, { ok: true, value: 'from another client' });
});

test('operations outside the capability are refused to the main window', async () => {
  for (const operation of [
    'plugin:dialog|open',
    'plugin:shell|open',
    'plugin:process|exit',
    'plugin:window|minimize',
    'plugin:clipboard-manager|read_image',
  ]) {
    assert.deepEqual(await invoke(operation, {}), {
      ok: false,
      error: `${operation} not allowed on window "main"`,
    });
  }
});

test('the files view previews a workspace file, draws its Markdown images and saves an edit', async () => {
  const base = (await invoke('workspace_base', {})).value;
  const folder = join(base, 'projects', 'demo');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'fit.py'), 'def fit(x):\n    return 2 * x\n');
  writeFileSync(join(folder, 'notes.md'), '# Notes\n\n![plot](fig/plot.png)\n');
  mkdirSync(join(folder, 'fig'));
  writeFileSync(
    join(folder, 'fig', 'plot.png'),
    Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
      'base64',
    ),
  );
  await execute(`history.pushState(null, '', '/files'); dispatchEvent(new PopStateEvent('popstate'));`);
  const open = (name) =>
    execute(
      `const entry = [...document.querySelectorAll('.files-view__entry')].find(
         (row) => row.querySelector('.files-view__entry-name')?.textContent === arguments[0]);
       entry?.click();
       return !!entry;`,
      [name],
    );
  const text = (selector) =>
    execute(`return document.querySelector(arguments[0])?.textContent ?? '';`, [selector]);
  for (const name of ['projects', 'demo', 'fit.py']) await until(() => open(name), name);
  await until(async () => (await text('.code-view__code')).includes('return 2 * x'), 'the code');

  // The image comes from the preview server into the embedded page.
  await until(() => open('notes.md'), 'notes.md');
  await until(
    async () => (await execute(`return document.querySelector('.markdown-document img')?.naturalWidth ?? 0;`)) === 1,
    'the Markdown image',
  );

  await until(() => open('fit.py'), 'fit.py again');
  await until(
    () => execute(`const edit = document.querySelector('button[aria-label="Edit"]'); edit?.click(); return !!edit;`),
    'the edit button',
  );
  let lines;
  await until(async () => {
    const found = await webdriver('POST', `/session/${session}/element`, {
      using: 'css selector',
      value: '.monaco-editor .view-lines',
    }).catch(() => null);
    lines = found && Object.values(found)[0];
    return typeof lines === 'string';
  }, 'the editor');
  // Typed as a user types: a click into the text, then keys.
  await webdriver('POST', `/session/${session}/element/${lines}/click`, {});
  const press = (value) => [
    { type: 'keyDown', value },
    { type: 'keyUp', value },
  ];
  const control = '\uE009';
  const keys = [
    { type: 'keyDown', value: control },
    ...press('\uE011'),
    { type: 'keyUp', value: control },
    ...[...'# edited', '\uE007'].flatMap(press),
  ];
  await webdriver('POST', `/session/${session}/actions`, {
    actions: [{ type: 'key', id: 'keyboard', actions: keys }],
  });
  await until(
    () =>
      execute(
        `const save = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Save');
         const ready = !!save && !save.disabled;
         if (ready) save.click();
         return ready;`,
      ),
    'the save button',
  );
  await until(
    () => readFileSync(join(folder, 'fit.py'), 'utf8') === '# edited\ndef fit(x):\n    return 2 * x\n',
    'the saved file',
  );
});
