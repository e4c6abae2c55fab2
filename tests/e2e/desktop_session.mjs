// One real desktop window driven through WebKitWebDriver, as the end-to-end scripts use it: the
// driver started with a home of the test's own, a session on the tamsu executable, and the page
// helpers every script needs.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { freePort, webdriverRequest, windowScreenshot } from './webdriver_client.mjs';

/** Resolves with the first truthy value of `condition`, polling; fails naming `what`. */
export async function until(condition, what, limitMs = 120000) {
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
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

/** The application's data folder under a test's home. */
export const dataFolder = (home) => join(home, '.local/share/org.tamsu.rudariv');

/** A computer signed in earlier, so the window opens on the application rather than the sign-in. */
export function signIn(home) {
  const runtime = join(dataFolder(home), 'runtime');
  mkdirSync(runtime, { recursive: true });
  writeFileSync(
    join(runtime, 'tamsu-device.json'),
    JSON.stringify({ access_token: 'token-e2e', lab_id: 'lab-1', lab_name: 'Growth Lab' }),
  );
}

/**
 * Starts the scripted model that stands in for a provider (tests/fakes/scripted-model.mjs); `env`
 * reaches it (TAMSU_SCRIPTED_MODEL_LOG records its requests). Ends with `stop()`.
 */
export async function startScriptedModel(env = {}) {
  const program = join(import.meta.dirname, '../fakes/scripted-model.mjs');
  const model = spawn(process.execPath, [program], {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const port = await new Promise((resolve, reject) => {
    model.stdout.on('data', (chunk) => {
      const listening = /listening (\d+)/.exec(chunk.toString());
      if (listening) resolve(Number(listening[1]));
    });
    model.on('exit', () => reject(new Error('the scripted model ended')));
  });
  // It ends when its input closes.
  return { port, url: `http://127.0.0.1:${port}`, stop: () => model.stdin.end() };
}

/**
 * The agent's profile under `home` names the scripted model at `modelPort` as the user's own
 * provider, with the configuration entries of `extra` beside it; the application adds its managed
 * settings around it when it starts the agent server.
 */
export function useScriptedModel(home, modelPort, extra = {}) {
  const profile = join(dataFolder(home), 'runtime/xdg-config/opencode');
  mkdirSync(profile, { recursive: true });
  writeFileSync(
    join(profile, 'opencode.json'),
    JSON.stringify({
      $schema: 'https://opencode.ai/config.json',
      provider: {
        scripted: {
          npm: '@ai-sdk/openai-compatible',
          name: 'Scripted',
          options: { baseURL: `http://127.0.0.1:${modelPort}/v1`, apiKey: 'x' },
          models: { scripted: { name: 'Scripted', tool_call: true } },
        },
      },
      model: 'scripted/scripted',
      small_model: 'scripted/scripted',
      ...extra,
    }),
  );
}

/**
 * Starts the driver and a window of `executable` for `home`. The maker's service is at `serviceUrl`
 * (by default nowhere: port 9 of loopback).
 */
/** The processes whose parent is `pid`. */
function childProcesses(pid) {
  try {
    return execFileSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).split('\n').filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** A process that has ended but not been reaped yet counts as ended. */
function isAlive(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

export async function openDesktopWindow({ executable, home, serviceUrl = 'http://127.0.0.1:9', env = {} }) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: '', XDG_CONFIG_HOME: '', TAMSU_BASE_URL: serviceUrl, ...env },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  const webdriver = (method, path, body) => webdriverRequest(base, method, path, body);
  try {
    await until(async () => (await webdriver('GET', '/status')).ready, 'the driver');
    const created = await webdriver('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: executable, args: ['--automation'] } },
      },
    });
    return new DesktopWindow(webdriver, created.sessionId, driver);
  } catch (error) {
    driver.kill();
    throw error;
  }
}

/** A signed-in window on our page at 1440x900, with its workspace folder made: `{desktop, directory}`. */
export async function openWorkspaceWindow({ executable, home, env = {} }) {
  signIn(home);
  const desktop = await openDesktopWindow({ executable, home, env });
  await until(() => desktop.pageReady(), 'the front end', 60000);
  await desktop.setSize(1440, 900);
  const directory = (await desktop.invoke('workspace_path', {})).value;
  mkdirSync(directory, { recursive: true });
  return { desktop, directory };
}

export class DesktopWindow {
  constructor(webdriver, session, driver) {
    this.webdriver = webdriver;
    this.session = session;
    this.driver = driver;
  }

  /** A WebDriver request on this window's session (`path` below /session/{id}). */
  request(method, path, body) {
    return this.webdriver(method, `/session/${this.session}${path}`, body);
  }

  execute(script, args = []) {
    return this.request('POST', '/execute/sync', { script, args });
  }

  /** Keys pressed together and let go in reverse; WebDriver names Control U+E009, Escape U+E00C. */
  async chord(...keys) {
    await this.request('POST', '/actions', {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            ...keys.map((value) => ({ type: 'keyDown', value })),
            ...keys.toReversed().map((value) => ({ type: 'keyUp', value })),
          ],
        },
      ],
    });
    await this.request('DELETE', '/actions');
  }

  /** A back-end command through the page's bridge: {ok, value} or {ok: false, error}. */
  invoke(name, args) {
    return this.request('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        window.__TAMSU__.invoke(arguments[0], arguments[1]).then(
          (value) => done({ ok: true, value }), (error) => done({ ok: false, error }));`,
      args: [name, args],
    });
  }

  /**
   * Runs `body` in the page with the session store as `store` and the layout of screens as
   * `layout` (both exposed when the window is driven by automation); settles with what it returns.
   */
  async inPage(body, args = []) {
    const answer = await this.request('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        const store = window.__tamsuSessionStore;
        const layout = window.__tamsuLayoutStore;
        (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1)).then(
          (value) => done({ ok: true, value }),
          (error) => done({ ok: false, error: String(error) }));`,
      args,
    });
    if (!answer.ok) throw new Error(answer.error);
    return answer.value;
  }

  pageReady() {
    return this.execute(`return document.readyState === 'complete' && !!window.__TAMSU__ &&
      document.getElementById('root').childElementCount > 0;`);
  }

  /**
   * Runs `script` (settings to store, say), reloads the page and waits for the new page. The reload
   * only starts after the script returns, so the page that answers first is still the old one: it
   * is marked, and only an unmarked page counts.
   */
  async reload(script = '', args = [], what = 'the reloaded page') {
    await this.execute(`${script}; window.__tamsuLeaving = true; location.reload();`, args);
    await until(
      async () => (await this.execute('return !window.__tamsuLeaving;')) && (await this.pageReady()),
      what,
    );
  }

  /** A back-end command's value; its error is thrown. */
  async call(name, args) {
    const answer = await this.invoke(name, args);
    if (!answer.ok) throw new Error(`${name}: ${JSON.stringify(answer.error)}`);
    return answer.value;
  }

  /** Moves the page's router to `path`, as a link would. */
  go(path) {
    return this.execute(
      'window.history.pushState(null, "", arguments[0]); window.dispatchEvent(new PopStateEvent("popstate"));',
      [path],
    );
  }

  /** Opens a workspace file in the page a separate viewer window shows. */
  async openViewer(directory, path) {
    const query = new URLSearchParams({ directory, path }).toString();
    await this.execute('location.assign("/detached?" + arguments[0]);', [query]);
    await until(() => this.pageReady(), `the viewer of ${path}`, 60000);
  }

  /** Clicks the first element of `css` whose text contains `text`; true when there was one. */
  clickText(css, text = '') {
    return this.execute(
      `const found = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.includes(arguments[1]));
       if (found) found.click();
       return !!found;`,
      [css, text],
    );
  }

  /** The text of every match of `css`. */
  texts(css) {
    return this.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);', [css]);
  }

  textOf(css) {
    return this.execute('return document.querySelector(arguments[0])?.textContent ?? null;', [css]);
  }

  /** Clicks the entry of a files list that names `name`, once one does. */
  async openEntry(name) {
    await until(
      () =>
        this.execute(
          `const entry = [...document.querySelectorAll('.files-view__entry')]
             .find((entry) => entry.textContent.includes(arguments[0]));
           entry?.click();
           return !!entry;`,
          [name],
        ),
      `the entry of ${name}`,
    );
  }

  exists(css) {
    return this.execute('return !!document.querySelector(arguments[0]);', [css]);
  }

  async find(css) {
    return Object.values(await this.request('POST', '/element', { using: 'css selector', value: css }))[0];
  }

  async click(css) {
    // The driver clicks where the control was when it looked: one still moving (a header filling
    // in on a busy machine) would hand the click to whatever takes its place.
    await until(() => this.holdsStill(css), `${css} to hold still`, 60000);
    return this.request('POST', `/element/${await this.find(css)}/click`, {});
  }

  /** Whether the first match of `css` is drawn at the same place over two frames. */
  holdsStill(css) {
    return this.request('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        const element = document.querySelector(arguments[0]);
        if (!element) return done(false);
        const place = () => JSON.stringify(element.getBoundingClientRect());
        const before = place();
        const frame = (next) => requestAnimationFrame(next);
        frame(() => frame(() => done(element.isConnected && place() === before)));`,
      args: [css],
    });
  }

  async typeInto(css, text) {
    return this.request('POST', `/element/${await this.find(css)}/value`, { text });
  }

  setSize(width, height) {
    return this.request('POST', '/window/rect', { width, height });
  }

  /** Stores the theme and reloads the page with it. */
  async setTheme(theme) {
    await this.reload('localStorage.setItem("ruvo.theme.v2", arguments[0])', [theme]);
  }

  /** Marks the first-start tour as taken and reloads, so that it covers nothing the test clicks. */
  async skipTour() {
    await this.reload('localStorage.setItem("ruvo.onboarding.tour.v1", "1")');
  }

  /** Stores a layout of screens and reloads the page with it. */
  async setLayout(layout) {
    const shown = layout.groups.find((group) => group.id === layout.activeGroupId) ?? layout.groups[0];
    const leaves = [];
    const kindOf = (leaf) => leaf.content?.kind ?? (leaf.artifact ? 'artifact' : 'conversation');
    const collect = (node) =>
      node.kind === 'leaf' ? leaves.push([node.id, kindOf(node)]) : node.children.forEach(collect);
    collect(shown.tree);
    // A page still starting stores its own layout, which can land after ours: store it again until
    // the reloaded page shows it. A fresh page's own pane is "p1" too, so its kind is compared.
    await until(async () => {
      await this.reload('localStorage.setItem("ruvo.layout.v2", arguments[0])', [JSON.stringify(layout)], 'the page with its layout');
      return until(
        () =>
          this.execute(
            'return arguments[0].every(([id, kind]) => document.querySelector(`[data-leaf-id="${id}"][data-leaf-kind="${kind}"]`));',
            [leaves],
          ),
        'the layout',
        15000,
      ).catch(() => false);
    }, 'the layout to hold', 120000);
  }

  /** A picture of the page once it has painted what it last laid out (a resize repaints late). */
  async screenshot(file) {
    await this.request('POST', '/execute/async', {
      script: 'const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));',
      args: [],
    });
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, await windowScreenshot(this.webdriver, this.session));
  }

  /**
   * Screenshots in both themes and both window sizes, as `${name}-${theme}-${w}x${h}.png` in
   * `folder`; `ready` is awaited after each size change, before the picture. Ends light at 1440×900.
   */
  /** Waits until what a picture shows stays: fonts in, no finite animation running, two frames drawn. */
  async settled() {
    await until(
      () =>
        this.execute(`return document.fonts.status === 'loaded' && document.getAnimations().every(
          (animation) => animation.playState !== 'running' ||
            animation.effect?.getComputedTiming().iterations === Infinity);`),
      'the page to settle',
      60000,
    );
    await this.request('POST', '/execute/async', {
      script: `const done = arguments[arguments.length - 1];
        requestAnimationFrame(() => requestAnimationFrame(() => done(true)));`,
      args: [],
    });
  }

  async screenshots(folder, name, ready) {
    mkdirSync(folder, { recursive: true });
    for (const theme of ['light', 'dark']) {
      await this.setTheme(theme);
      for (const [width, height] of [
        [1440, 900],
        [1000, 640],
      ]) {
        await this.setSize(width, height);
        await ready();
        await this.screenshot(join(folder, `${name}-${theme}-${width}x${height}.png`));
      }
    }
    await this.setTheme('light');
    await this.setSize(1440, 900);
  }

  /** Ends the session and waits for the application to end, so nothing still writes into the profile. */
  async close() {
    await endDriverSession(this.driver, () => this.request('DELETE', ''));
  }
}

/**
 * Ends a child of the test (SIGTERM, or `stop` first) and waits until it has; one that is still
 * there after 30 s is killed.
 */
export async function endChild(child, stop = () => child.kill()) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once('exit', resolve));
  stop();
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(resolve, 30000, 'late')));
  if ((await Promise.race([ended, late])) === 'late') {
    child.kill('SIGKILL');
    await ended;
  }
  clearTimeout(timer);
}

/**
 * Ends a driver's session (`deleteSession`), then the driver, then waits for the applications it
 * started to end, so nothing still writes into their profile when it is removed.
 */
export async function endDriverSession(driver, deleteSession) {
  const applications = childProcesses(driver.pid);
  await deleteSession().catch(() => {});
  await endChild(driver);
  // A window with work still open (a terminal typed into, say) asks before it closes, so the
  // application may outlive the session: it is then ended as the system would end it.
  const ended = () => !applications.some(isAlive);
  for (const [signal, wait] of [
    [null, 15000],
    ['SIGTERM', 30000],
    ['SIGKILL', 10000],
  ]) {
    if (signal) for (const pid of applications.filter(isAlive)) process.kill(pid, signal);
    if (await until(ended, 'the application to end', wait).catch(() => false)) return;
  }
  throw new Error('the application did not end');
}
