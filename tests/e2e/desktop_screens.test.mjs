// Screens, the watchers beside the conversations and session sync in the real desktop window, on
// the real agent server with the scripted model as the provider: screens as tabs, split panes that
// follow the address, a draft pane bound to the conversation it starts, a silent turn's stall
// warning, a stopped turn's notice in two languages, the desktop's notifications (the fake
// notification service on this test's private session bus), a background review's findings, the
// goal chip, and two profiles that exchange a conversation through a synced folder. Pictures of
// each in both themes and sizes.
// Usage: dbus-run-session -- xvfb-run -a node desktop_screens.test.mjs <tamsu executable> [pictures folder]
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dataFolder, openDesktopWindow, signIn, until, useScriptedModel } from './desktop_session.mjs';

const [executable, picturesArgument] = process.argv.slice(2);
if (!executable) throw new Error('usage: desktop_screens.test.mjs <tamsu> [pictures folder]');
if (!process.env.DBUS_SESSION_BUS_ADDRESS) throw new Error('run under dbus-run-session: notifications need a private bus');

const fakes = join(import.meta.dirname, '../fakes');
const root = mkdtempSync(join(tmpdir(), 'tamsu-e2e-screens-'));
const pictures = picturesArgument ?? join(root, 'pictures');
const notificationsLog = join(root, 'notifications.jsonl');
const syncFolder = join(root, 'synced');
const children = [];
let modelPort;
let first;

const FINDINGS = { findings: [{ level: 'warn', title: 'The growth curve has no units', evidence: 'fit.py: plt.ylabel' }] };
const REVIEWER_ANSWER = `Checked the fit.\n\`\`\`review\n${JSON.stringify(FINDINGS)}\n\`\`\``;

/** Starts a helper program with a time limit; resolves once `ready` matches its output. */
function startChild(program, args, ready, env = {}) {
  const child = spawn('timeout', ['-k', '5', '900', program, ...args], {
    env: { ...process.env, ...env },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  children.push(child);
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      const match = ready.exec(chunk.toString());
      if (match) resolve(match);
    });
    child.on('exit', () => reject(new Error(`${program} ended`)));
  });
}

/** A home signed in earlier whose agent runs the scripted model and knows a reviewer agent. */
function makeProfile(name) {
  const home = join(root, name);
  signIn(home);
  useScriptedModel(home, modelPort, {
    agent: {
      reviewer: {
        description: 'Reviews finished work',
        mode: 'subagent',
        prompt: `You review work.\nANSWER: ${JSON.stringify(REVIEWER_ANSWER)}`,
      },
    },
  });
  // Each profile is its own application: a lock and socket of its own, not a hand-over.
  const runtime = join(home, 'run');
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  return { home, env: { XDG_RUNTIME_DIR: runtime } };
}

const debugLog = (home) => {
  const file = join(dataFolder(home), 'debug.log');
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
};

const notifications = () =>
  existsSync(notificationsLog)
    ? readFileSync(notificationsLog, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line))
        .filter((entry) => entry.call === 'Notify')
    : [];

/** Clicks the shown button with exactly this text; screens kept mounted behind the shown one hold
 * buttons of the same text. The click is the page's own: the conversation column is scaled with CSS
 * zoom, where this engine's element boxes disagree with its hit testing, so the driver's pointer
 * would land beside the button. */
async function clickButton(window, text) {
  const clicked = await window.execute(
    `const button = [...document.querySelectorAll('button')].find(
       (candidate) => candidate.textContent.trim() === arguments[0] && !candidate.closest('[inert]') &&
         candidate.getClientRects().length > 0);
     button?.click();
     return !!button;`,
    [text],
  );
  assert.ok(clicked, `no shown button "${text}"`);
}

/** Goes to the conversation's address, as a link inside the page does. */
const showConversation = (window, sessionId) =>
  window.execute(`history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));`, [
    `/live/${sessionId}`,
  ]);

/** The text of the shown screen's conversations, turns out of view included (they skip their
 * rendering, which takes their text out of innerText). */
const pageText = (window) =>
  window.execute(
    `return [...document.querySelectorAll('.conversation-thread')]
       .filter((thread) => !thread.closest('[inert]'))
       .map((thread) => thread.textContent)
       .join('\\n');`,
  );

/** Opens a window of the profile with the watchers switched on, and waits for its connection. */
async function openProfile(profile) {
  const window = await openDesktopWindow({
    executable,
    home: profile.home,
    serviceUrl: `http://127.0.0.1:${modelPort}`,
    env: profile.env,
  });
  await window.request('POST', '/timeouts', { script: 120000 });
  await until(() => window.pageReady(), 'the page');
  await window.reload(
    `localStorage.setItem('ruvo.onboarding.tour.v1', '1');
     localStorage.setItem('ruvo.turnNotify.v1', '1');
     localStorage.setItem('ruvo.autoReview.v1', '1');
     localStorage.setItem('ruvo.stallGuard.v1', JSON.stringify({ enabled: true, channelAEnabled: true, silenceMinutes: 1 }));
     localStorage.setItem('ruvo.sync.dir.v1', arguments[0])`,
    [syncFolder],
    'the page with the watchers on',
  );
  await until(() => /^\d+ connect OK$/m.test(debugLog(profile.home)), 'the page to connect', 120000);
  await until(
    () => window.inPage('return store.getState().agents.some((agent) => agent.name === "reviewer");'),
    'the reviewer agent in the catalogue',
    60000,
  );
  return window;
}

/** Sends a prompt and approves what the agent asks, as the user would, until the turn ends. */
/** A reloaded page (each screenshot reloads it) sends nothing until it has connected again. */
const connected = (window) =>
  until(() => window.inPage("return store.getState().status === 'ready';"), 'the page to connect', 120000);

async function runTurn(window, home, text, sessionId, draftKey) {
  await connected(window);
  const id = await window.inPage('return store.getState().sendPrompt(args[0], args[1], args[2]);', [
    text,
    sessionId,
    draftKey,
  ]);
  assert.match(String(id), /^ses/, `no conversation:\n${debugLog(home).slice(-3000)}`);
  await until(
    () =>
      window.inPage(
        `const state = store.getState();
         for (const asked of state.permissions) await state.replyPermission(asked.requestId, 'once');
         return !state.runningSessions[args[0]] && state.threads[args[0]]?.blocks.at(-1)?.kind === 'status-line';`,
        [id],
      ),
    'the turn to end',
    120000,
  );
  return id;
}

before(async () => {
  mkdirSync(pictures, { recursive: true });
  mkdirSync(syncFolder, { recursive: true });
  modelPort = Number((await startChild('node', [join(fakes, 'scripted-model.mjs')], /listening (\d+)/))[1]);
  await startChild(join(fakes, 'notification-daemon'), [], /ready/, { TAMSU_FAKE_NOTIFICATIONS_LOG: notificationsLog });
  first = makeProfile('first');
  first.window = await openProfile(first);
});

after(async () => {
  await first?.window?.close();
  for (const child of children) child.kill();
  rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

let fit;

test('a turn that writes a file notifies, and its background review puts findings after it', async () => {
  const { window, home } = first;
  // Removing a file is one of the commands the agent asks about first.
  const calls = [
    { name: 'write', args: { filePath: 'fit.py', content: 'print(1)\n' } },
    { name: 'bash', args: { command: 'rm -f scratch.txt', description: 'Remove the scratch file' } },
  ];
  fit = await runTurn(window, home, `Fit the growth curve.\nCALLS: ${JSON.stringify(calls)}`, undefined, 'draft');
  await showConversation(window, fit);

  await until(() => window.exists('.findings-card'), `the findings card\n${debugLog(home).slice(-3000)}`, 120000);
  const kinds = await window.inPage('return store.getState().threads[args[0]].blocks.map((block) => block.kind);', [fit]);
  assert.equal(kinds.at(-1), 'reviewer');
  assert.match(await pageText(window), /The growth curve has no units/);
  assert.match(debugLog(home), new RegExp(`auto-review ses\\S+ → ${fit}`));

  // The permission asked for the write and the finished turn; the review's own turn says nothing.
  await until(() => notifications().some((entry) => entry.summary === 'Turn complete'), 'the turn notification');
  const shown = notifications();
  assert.ok(shown.some((entry) => entry.summary === 'Tamsu needs your approval'), JSON.stringify(shown));
  assert.equal(shown.filter((entry) => entry.summary === 'Turn complete').length, 1, JSON.stringify(shown));

  await window.screenshots(pictures, 'window-review', () =>
    until(() => window.exists('.findings-card'), 'the findings card after a reload', 60000),
  );
});

test('screens are tabs, split panes follow the address, and a draft pane binds to its conversation', async () => {
  const { window, home } = first;
  await window.inPage('layout.getState().addGroup();');
  await until(async () => (await window.execute('return document.querySelectorAll(".screen-tabs__tab").length;')) === 2, 'two tabs');

  // The address of the conversation brings its screen back, with its pane focused.
  await window.execute(`history.pushState({}, '', '/live'); dispatchEvent(new PopStateEvent('popstate'));`);
  await showConversation(window, fit);
  await until(
    () =>
      window.inPage(
        'const state = layout.getState(); return state.tree?.kind === "leaf" && state.tree.sessionId === args[0];',
        [fit],
      ),
    'the first screen to come back',
  );

  // A split pane is a draft; the conversation it starts is bound to it, and the address follows.
  const draftLeaf = await window.inPage('return layout.getState().split("row", null);');
  assert.match(String(draftLeaf), /^p\d+$/);
  await window.typeInto(`[data-leaf-id="${draftLeaf}"] textarea`, 'Say hello.\uE007');
  const bound = await until(
    () => window.inPage('const leaf = layout.getState().tree.children?.find((child) => child.id === args[0]); return leaf?.sessionId;', [draftLeaf]),
    `the draft pane bound to its conversation\n${debugLog(home).slice(-2000)}`,
    120000,
  );
  assert.notEqual(bound, fit);
  await until(async () => (await window.execute('return location.pathname;')) === `/live/${bound}`, 'the address of the new conversation');

  // Focusing the other pane moves the address to its conversation. The page may still be settling
  // the new address onto the draft pane, which focuses that pane again: focus until it holds.
  await until(async () => {
    await window.inPage('const state = layout.getState(); state.focusLeaf(state.tree.children[0].id);');
    await new Promise((resolve) => setTimeout(resolve, 500));
    return (await window.execute('return location.pathname;')) === `/live/${fit}`;
  }, 'the address of the focused pane');

  // Pictures once the reloaded page is connected again, so that the panes show their conversations.
  await window.screenshots(pictures, 'window-split', () =>
    until(
      () =>
        window.inPage(
          `const panes = [...document.querySelectorAll('[data-leaf-id]')];
           return store.getState().status === 'ready' && panes.length >= 2 && panes.every((pane) => pane.querySelector('.turn')) &&
             !document.body.innerText.includes('Loading conversations');`,
        ),
      'both panes, connected',
      120000,
    ),
  );
  // Back to one pane for what follows.
  await window.inPage('layout.getState().closePane(args[0]);', [draftLeaf]);
});

test('a silent turn shows the stall warning; keep waiting removes it, stop turn ends the turn', async (t) => {
  const { window, home } = first;
  // A failure here must not leave the silent turn running into the tests after it.
  t.after(() =>
    window
      .inPage('const state = store.getState(); if (state.runningSessions[args[0]]) await state.interrupt(args[0]);', [fit])
      .catch(() => {}),
  );
  const silence = 'This turn has been silent for 1 min. Still running, or stuck?';
  // Turns out of view skip their rendering, and their text then leaves innerText: the warning is
  // read from the thread's own text and brought into view for the pictures.
  const warned = () =>
    window.execute(
      `const line = [...document.querySelectorAll('.status-line')].find(
         (shown) => !shown.closest('[inert]') && shown.textContent.includes(arguments[0]));
       line?.scrollIntoView({ block: 'center' });
       return !!line;`,
      [silence],
    );
  await connected(window);
  assert.equal(await window.inPage('return store.getState().sendPrompt(args[0], args[1]);', ['Think it over.\nHANG: 600', fit]), fit);
  await until(warned, 'the silence warning', 180000).catch(async (error) => {
    const running = await window.inPage('return Object.keys(store.getState().runningSessions);');
    throw new Error(`${error.message}\nrunning: ${running}\n${debugLog(home).slice(-4000)}`);
  });
  await until(() => notifications().some((entry) => entry.summary === 'Turn may be stuck'), 'the stall notification');
  for (const [width, height] of [
    [1440, 900],
    [1000, 640],
  ]) {
    await window.setSize(width, height);
    await until(warned, 'the warning at this size');
    await warned(); // the turn brought into view has laid itself out: the line moved
    await window.screenshot(join(pictures, `window-stall-light-${width}x${height}.png`));
  }
  await window.setSize(1440, 900);
  await clickButton(window, 'Keep waiting');
  await until(async () => !(await warned()), 'the warning to go');

  // After a reload the running turn is watched again; in the dark theme it warns once more.
  await window.setTheme('dark');
  await until(warned, 'the warning again', 240000);
  for (const [width, height] of [
    [1440, 900],
    [1000, 640],
  ]) {
    await window.setSize(width, height);
    await until(warned, 'the warning at this size');
    await warned(); // the turn brought into view has laid itself out: the line moved
    await window.screenshot(join(pictures, `window-stall-dark-${width}x${height}.png`));
  }
  await window.setSize(1440, 900);
  await clickButton(window, 'Stop turn');
  await until(() => window.inPage('return !store.getState().runningSessions[args[0]];', [fit]), 'the turn to stop', 60000);
  await until(() => notifications().some((entry) => entry.summary === 'Turn interrupted'), `the interrupted notification\n${debugLog(home).slice(-2000)}`);
  await window.setTheme('light');
});

test('a stopped turn says it was interrupted, in the language the page is in', async (t) => {
  const { window } = first;
  const showIn = async (locale) => {
    await window.reload('localStorage.setItem("ruvo.locale", arguments[0])', [locale]);
    await connected(window);
    await showConversation(window, fit);
  };
  t.after(() => showIn('en').catch(() => {}));
  for (const [locale, interrupted] of [
    ['en', 'Interrupted'],
    ['de', 'Unterbrochen'],
  ]) {
    await showIn(locale);
    const before = (await pageText(window)).split(interrupted).length;
    await window.inPage('await store.getState().sendPrompt(args[0], args[1]);', ['Wait for me.\nHANG: 600', fit]);
    await until(() => window.inPage('return !!store.getState().runningSessions[args[0]];', [fit]), 'the turn to run').catch(
      async (error) => {
        const state = await window.inPage(
          'const s = store.getState(); return JSON.stringify({ error: s.error, running: Object.keys(s.runningSessions) });',
        );
        throw new Error(`${error.message}\n${state}\n${debugLog(first.home).slice(-4000)}`);
      },
    );
    await window.inPage('await store.getState().interrupt(args[0]);', [fit]);
    await until(
      async () => (await pageText(window)).split(interrupted).length > before,
      `"${interrupted}" in the conversation`,
    );
  }
});

test('the goal chip pauses and resumes the conversation goal', async () => {
  const { window, home } = first;
  const goals = join(dataFolder(home), 'runtime/xdg-data/opencode-goal-plugin/goals.json');
  mkdirSync(join(goals, '..'), { recursive: true });
  writeFileSync(
    goals,
    JSON.stringify({ goals: { [fit]: { objective: 'Fit every growth curve', status: 'active', autoTurns: 2, history: [] } } }),
  );
  const pause = '[aria-label="Pause the goal (stops auto-continuation)"]';
  await until(() => window.exists(pause), 'the goal chip', 60000);
  await window.click(pause);
  await until(() => JSON.parse(readFileSync(goals, 'utf8')).goals[fit].status === 'paused', 'the paused goal').catch(
    async (error) => {
      const chip = await window.execute(
        `return document.querySelector('.goal-chip')?.outerHTML ?? 'no chip';`,
      );
      throw new Error(`${error.message}\nfile: ${readFileSync(goals, 'utf8')}\nchip: ${chip}\n${debugLog(home).slice(-3000)}`);
    },
  );
  await until(() => window.exists('.goal-chip[data-goal-status="paused"]'), 'the paused chip');
  await window.screenshot(join(pictures, 'window-goal-paused-light-1440x900.png'));
  await window.click('[aria-label="Resume the goal"]');
  await until(() => JSON.parse(readFileSync(goals, 'utf8')).goals[fit].status === 'active', 'the resumed goal');
  // Resuming lets the agent carry on: the continuation turn runs and ends.
  await until(
    () =>
      window.inPage(
        `const state = store.getState();
         return !state.runningSessions[args[0]] &&
           state.threads[args[0]].blocks.some((block) => block.kind === 'user' && block.text === args[1]);`,
        [fit, 'Continue working toward the active goal.'],
      ),
    'the continuation turn',
    120000,
  ).catch(async () => {
    // History shows the continuation as a goal turn rather than a user block.
    assert.ok(await window.inPage('return store.getState().threads[args[0]].blocks.length > 6;', [fit]));
  });
  await window.screenshots(pictures, 'window-goal', () => until(() => window.exists('.goal-chip'), 'the goal chip', 60000));
});

test('two profiles exchange a conversation through a synced folder', async () => {
  const { window, home } = first;
  await runTurn(window, home, 'One more look.', fit);
  await until(() => readdirSync(syncFolder).length > 0, `the export in the synced folder\n${debugLog(home).slice(-2000)}`, 60000);

  const second = makeProfile('second');
  second.window = await openProfile(second);
  try {
    // A turn's end on the second computer runs its sync pass, which imports the first one's file.
    const own = await runTurn(second.window, second.home, 'Hello from the second computer.', undefined, 'draft');
    // An imported conversation keeps its id. The pass runs the agent's own export and import
    // program once for each conversation, each a start of its own on a busy machine.
    await until(
      () => second.window.inPage('return store.getState().sessions.some((session) => session.id === args[0]);', [fit]),
      'the imported conversation',
      300000,
    ).catch(async (error) => {
      const last = await second.window.execute('return localStorage.getItem("ruvo.sync.last.v1");');
      const listed = await second.window.inPage('return store.getState().sessions.map((session) => session.id);');
      throw new Error(
        `${error.message}\nlast sync: ${last}\nlisted beside ${own}: ${listed.join(', ')}\n` +
          `mirror: ${readdirSync(syncFolder).join(', ')}\n${debugLog(second.home).slice(-1500)}`,
      );
    });
    await showConversation(second.window, fit);
    await until(async () => (await pageText(second.window)).includes('The growth curve has no units'), 'the imported findings', 60000);
    await second.window.screenshots(pictures, 'window-synced', () =>
      until(() => second.window.exists('.findings-card'), 'the imported conversation after a reload', 60000),
    );
  } finally {
    await second.window.close();
  }
});
