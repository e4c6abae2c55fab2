// Menus and tooltips opened inside the conversation column, which is scaled with CSS zoom, at the
// smallest, the usual and the largest zoom of the window: each lies inside the window, beside the
// control that opened it. Where the control is drawn is found by hit testing, which follows the
// painting, not from the boxes the engine reports inside the zoomed column.
// Usage: node popup_placement.test.mjs <tamsu executable> [screenshot folder]   (needs a display)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { openDesktopWindow, signIn, until } from './desktop_session.mjs';

const [executable, pictures] = process.argv.slice(2);
if (!executable) throw new Error('usage: popup_placement.test.mjs <tamsu executable> [screenshot folder]');

const home = mkdtempSync(join(tmpdir(), 'tamsu-popups-'));
const WIDTH = 1440;
const HEIGHT = 900;
// Radix places both this far from their control.
const GAP = 6;
const APPROVAL = '[data-tour="composer-approval"]';
const ATTACH = '[data-tour="composer-attach"]';
let desktop;
// The page's width at the window's own size, unzoomed.
let unzoomedWidth;

const execute = (script, args) => desktop.execute(script, args);

const press = (...keys) => desktop.chord(...keys);

/** The pointer moved to a point of the page, then `buttons` clicked there. The driver takes points
 * of the window, which the page's zoom scales page points to. */
async function pointerAt(x, y, buttons = []) {
  const zoom = await pageZoom();
  const moves = [[x, y]].concat(buttons.length ? [] : [[x + 1, y + 1]]);
  await desktop.request('POST', '/actions', {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          // A second move: a tooltip left by the pointer closes on the move after it leaves.
          ...moves.map(([mx, my]) => ({
            type: 'pointerMove',
            duration: 0,
            origin: 'viewport',
            x: Math.round(mx * zoom),
            y: Math.round(my * zoom),
          })),
          ...buttons.flatMap((button) => [
            { type: 'pointerDown', button },
            { type: 'pointerUp', button },
          ]),
        ],
      },
    ],
  });
  await desktop.request('DELETE', '/actions');
}

/** The window's zoom as the page's own size tells it. */
const pageZoom = () => execute('return arguments[0] / window.innerWidth;', [unzoomedWidth]);

/**
 * The box of the first match of `css` where it is drawn, found by hit testing from the points the
 * engine's box and the zoom around it suggest; null while it is not drawn.
 */
const drawnBox = (css) =>
  execute(
    `const target = document.querySelector(arguments[0]);
     if (!target) return null;
     const hits = (x, y) => document.elementFromPoint(x, y)?.closest(arguments[0]) === target;
     let zoom = 1;
     for (let node = target; node; node = node.parentElement) zoom *= Number.parseFloat(getComputedStyle(node).zoom) || 1;
     const box = Element.prototype.getBoundingClientRect.call(target);
     const start = [1, zoom, 1 / zoom]
       .map((scale) => [(box.x + box.width / 2) * scale, (box.y + box.height / 2) * scale])
       .find(([x, y]) => hits(x, y));
     if (!start) return null;
     const edge = (dx, dy) => {
       let [x, y] = start;
       while (hits(x + dx, y + dy)) { x += dx; y += dy; }
       return dx ? x : y;
     };
     const step = 0.25;
     const left = edge(-step, 0), right = edge(step, 0), top = edge(0, -step), bottom = edge(0, step);
     return { left, right, top, bottom, x: start[0], y: start[1] };`,
    [css],
  );

/** The popup's box once it has held still over two frames, with the window's viewport. */
const settledPopup = (css) =>
  desktop.request('POST', '/execute/async', {
    script: `const done = arguments[arguments.length - 1];
      const popup = document.querySelector(arguments[0]);
      if (!popup) return done(null);
      const box = () => popup.getBoundingClientRect().toJSON();
      const before = JSON.stringify(box());
      requestAnimationFrame(() => requestAnimationFrame(() =>
        done(JSON.stringify(box()) === before && getComputedStyle(popup).opacity === '1'
          ? { ...box(), viewport: { width: innerWidth, height: innerHeight }, overlapping: overlapping() } : null)));
      // Pairs of the popup's lines of text drawn over each other.
      function overlapping() {
        const lines = [...popup.querySelectorAll('*')]
          .filter((e) => [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()))
          .map((e) => ({ text: e.textContent.trim(), box: e.getBoundingClientRect() }))
          .filter(({ box }) => box.width > 1 && box.height > 1);
        const over = (a, b) => a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1;
        return lines.flatMap((a, i) => lines.slice(i + 1).filter((b) => over(a.box, b.box)).map((b) => [a.text, b.text]));
      }`,
    args: [css],
  });

/**
 * The popup is inside the viewport, `GAP` from the control on the side it opened, and across it,
 * its lines of text apart. Hit testing finds the control's edges to a pixel of the window.
 */
function assertBeside(popup, control, align, zoom, what) {
  const { viewport } = popup;
  const SLACK = Math.max(2, 2 / zoom);
  assert.deepEqual(popup.overlapping, [], `${what} draws no text over other text`);
  assert.ok(
    popup.left >= 0 && popup.top >= 0 && popup.right <= viewport.width && popup.bottom <= viewport.height,
    `${what} lies inside the window: ${JSON.stringify(popup)}`,
  );
  const above = control.top - popup.bottom;
  const below = popup.top - control.bottom;
  const gap = Math.abs(above - GAP) < Math.abs(below - GAP) ? above : below;
  assert.ok(
    Math.abs(gap - GAP) <= SLACK,
    `${what} opens ${GAP} px from its control, not ${gap}: ${JSON.stringify({ popup, control })}`,
  );
  // Pushed in from the window's edge, it still spans its control.
  const pushed = popup.left <= 8 + SLACK || popup.right >= viewport.width - 8 - SLACK;
  // Short of room past its control's start, a menu lines up with the control's end instead.
  const offset =
    align === 'start'
      ? [popup.left - control.left, popup.right - control.right].reduce((a, b) => (Math.abs(a) < Math.abs(b) ? a : b))
      : (popup.left + popup.right) / 2 - (control.left + control.right) / 2;
  assert.ok(
    Math.abs(offset) <= SLACK || (pushed && popup.left <= control.right && popup.right >= control.left),
    `${what} is aligned with its control (${align}), off by ${offset}: ${JSON.stringify({ popup, control })}`,
  );
}

before(async () => {
  signIn(home);
  desktop = await openDesktopWindow({ executable, home });
  await desktop.request('POST', '/timeouts', { script: 60000 });
  await until(() => desktop.pageReady(), 'the page', 60000);
  await desktop.skipTour();
  await desktop.setSize(WIDTH, HEIGHT);
  unzoomedWidth = await until(async () => {
    const width = await execute('return window.innerWidth;');
    return Math.abs(width - WIDTH) <= 40 && width;
  }, 'the window at its size');
  // The composer takes its last control, the agent's mode, once the server's agents are known.
  await until(
    () =>
      execute(`const state = window.__tamsuSessionStore?.getState();
               return state?.status === 'ready' && state.agents.length > 0;`),
    'the page to connect and know its agents',
    240000,
  );
});

after(async () => {
  await desktop?.close();
  rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

const CONTROL = '\uE009';
const ESCAPE = '\uE00C';

// The window's own zoom steps: its smallest, its usual and its largest.
const ZOOMS = [
  { zoom: 0.5, keys: Array(5).fill('-') },
  { zoom: 1, keys: [] },
  { zoom: 3, keys: Array(20).fill('=') },
];

for (const { zoom, keys } of ZOOMS) {
  test(`at ${zoom * 100} % a menu and a tooltip of the conversation open beside their controls`, async () => {
    // Whatever a case before left open goes first: an open menu takes the pointer from the page.
    await press(ESCAPE);
    await until(async () => !(await desktop.exists('.menu')), 'no menu open', 30000);
    await press(CONTROL, '0');
    for (const key of keys) await press(CONTROL, key);
    await until(async () => Math.abs((await pageZoom()) - zoom) < 0.02, `the window at ${zoom * 100} %`, 30000);
    const columnZoom = await execute(
      `return Number(getComputedStyle(document.querySelector(arguments[0]).closest('.conversation-pane__column')).zoom);`,
      [APPROVAL],
    );
    assert.notEqual(columnZoom, 1, 'the column is scaled');

    await until(() => desktop.holdsStill(APPROVAL), 'the approval control to hold still', 60000);
    const trigger = await until(() => drawnBox(APPROVAL), 'the approval control drawn', 30000);
    await pointerAt(trigger.x, trigger.y, [0]);
    const menu = await until(() => settledPopup('.menu[data-state="open"]'), 'the open menu', 30000);
    if (pictures) await desktop.screenshot(join(pictures, `popups-menu-zoom-${zoom * 100}.png`));
    assertBeside(menu, trigger, 'start', zoom, `the menu at ${zoom * 100} %`);
    await press(ESCAPE);
    await until(async () => !(await desktop.exists('.menu')), 'the menu to close', 30000);

    const attach = await until(() => drawnBox(ATTACH), 'the attach control drawn', 30000);
    await pointerAt(attach.x, attach.y);
    const tooltip = await until(() => settledPopup('.tooltip[data-state]'), 'the tooltip', 30000);
    if (pictures) await desktop.screenshot(join(pictures, `popups-tooltip-zoom-${zoom * 100}.png`));
    assertBeside(tooltip, attach, 'center', zoom, `the tooltip at ${zoom * 100} %`);
    // Away from the control, the tooltip goes. It listens for the move that leaves its grace area
    // only once the page has drawn the leave, which under load can come after both moves of one
    // call; the pointer keeps moving, as a hand's does, until it goes.
    await until(async () => {
      await pointerAt(2, 2);
      return !(await desktop.exists('.tooltip'));
    }, 'the tooltip to close', 30000);
  });
}
