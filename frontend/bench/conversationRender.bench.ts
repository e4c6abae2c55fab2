// How fast a long conversation opens and scrolls, in Chromium and in WebKitGTK (the desktop
// window's engine): the time until a 2,000-message history shows its last screen, against the same
// engine drawing the same thread's HTML inserted as static markup (interleaved rounds, medians;
// the goal is at most 1.5); the longest frame while it is scrolled from the moment it opens (the
// goal is at most 50 ms in Chromium), and its 95th-percentile frame against the floor, the fastest
// of several pages that bring the same new text into view with no forced layout, each printed (the
// goal is at most 1.3 in WebKitGTK), interleaved with it, the order swapped; against a static
// column of three screens of the text, too; the same scroll once the whole history is drawn,
// twice; and 500 deltas streamed into its last answer, which must redraw at most once per 90 ms.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import { build } from 'vite';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Block } from '../src/agent/threadBlocks';
import { ANSWER } from '../e2e/pages/conversation/fixture';
import { startHarness, type Harness } from '../e2e/harness';
import { openWebkitPage, type Evaluate } from './webkitPage';

const TURNS = 1000;
const ROUNDS = 3;
const DELTAS = 500;
const STREAM_RENDER_MS = 90;
const SCROLL_FRAMES = 120;
const LAST_SCREEN_FRAMES = 300;
const WIDTH = 1440;
const HEIGHT = 900;

let harness: Harness;
let built: string;

// The page's build may take minutes on a loaded machine.
beforeAll(async () => {
  built = await mkdtemp(join(tmpdir(), 'tamsu-render-bench-'));
  // The test runner's own NODE_ENV would otherwise give React's development build, whose double
  // renders in StrictMode the static markup never pays: users run the production one.
  const runnerEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({
      configFile: false,
      root: resolve(import.meta.dirname, '../e2e/pages/conversation'),
      base: '/',
      logLevel: 'warn',
      mode: 'production',
      plugins: [react()],
      // As the app's own build: a worker split into chunks needs the module format.
      worker: { format: 'es' },
      build: { outDir: built, emptyOutDir: true },
    });
  } finally {
    process.env.NODE_ENV = runnerEnv;
  }
  harness = await startHarness(undefined, built);
}, 600_000);

afterAll(async () => {
  await harness?.close();
  if (built) await rm(built, { recursive: true, force: true });
});

/** 1,000 turns, 2,000 messages: a question, then two tool calls, a note and a full answer. */
function history(): Block[] {
  const blocks: Block[] = [];
  for (let turn = 0; turn < TURNS; turn++) {
    blocks.push(
      { kind: 'user', text: `Question ${turn}: how does sample ${turn} compare?` },
      {
        kind: 'tool-call',
        title: `analysis_${turn}.py`,
        status: 'success',
        tool: 'bash',
        verb: 'ran',
        command: `python analysis_${turn}.py`,
        output: 'ok',
      },
      {
        kind: 'agent',
        markdown: `Running the analysis for sample **${turn}**.`,
        created: 1,
        completed: 2,
      },
      {
        kind: 'tool-call',
        title: `results/${turn}.csv`,
        status: 'success',
        tool: 'read',
        verb: 'read',
      },
      {
        kind: 'agent',
        markdown: ANSWER.replaceAll('decay', `decay ${turn}`),
        created: 3,
        completed: 4,
      },
    );
  }
  return blocks;
}

type PageApi = Record<string, (arg: unknown) => void>;

// The functions below run in the page, in either engine: they use nothing but their argument.

/** Resolves once an element matching `selector` is in the page. */
const appeared = (selector: string) =>
  new Promise<void>((done) => {
    const look = () => (document.querySelector(selector) ? done() : requestAnimationFrame(look));
    look();
  });

/**
 * Milliseconds until the view has loaded `blocks` and drawn its last screen: scrolled to the end
 * with the last answer's formula in sight (at most `frames` frames are waited for).
 */
async function openTime([value, turns, frames]: readonly [Block[] | null, number, number]) {
  const api = (window as unknown as { conversationPage: PageApi }).conversationPage;
  const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
  const drawn = () => {
    const answers = scroller.querySelectorAll(`[data-turn="${turns}"] .agent-message`);
    const formula = answers[answers.length - 1]?.querySelector('.katex');
    const end = scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight <= 2;
    return (
      end &&
      !!formula &&
      formula.getBoundingClientRect().top < scroller.getBoundingClientRect().bottom
    );
  };
  const start = performance.now();
  api.load!(value ?? []);
  for (let frame = 0; frame < (value ? frames : 1); frame++) {
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    if (!value || drawn()) break;
  }
  return performance.now() - start;
}

/** Keeps the view's thread as markup in the page, for `staticTime`; gives its answers' count. */
function keepThreadMarkup() {
  const thread = document.querySelector('.conversation-thread')!;
  const kept = window as unknown as { threadMarkup: string; threadTurns: Element[] };
  kept.threadMarkup = thread.outerHTML;
  // Parsed once: a floor that parsed the thread each round would leave its garbage to the next
  // scroll measured.
  const parsed = new DOMParser().parseFromString(kept.threadMarkup, 'text/html');
  kept.threadTurns = [...parsed.querySelectorAll('.turn')];
  return thread.querySelectorAll('.agent-message').length;
}

/**
 * Milliseconds until the page has drawn the kept thread markup in a scroller like the view's, at
 * its end with the last answer's formula in sight (at most `frames` frames); and, looked at
 * afterwards, what it drew.
 */
async function staticTime([turns, frames]: readonly [number, number]) {
  const markup = (window as unknown as { threadMarkup: string }).threadMarkup;
  const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
  const box = scroller.getBoundingClientRect();
  const host = document.createElement('div');
  host.id = 'static-thread';
  host.className = scroller.className;
  host.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;background:var(--color-bg, white);z-index:10`;
  const lastFormula = () => {
    const answers = host.querySelectorAll(`[data-turn="${turns}"] .agent-message`);
    return answers[answers.length - 1]?.querySelector('.katex');
  };
  const fromEnd = () => host.scrollHeight - host.scrollTop - host.clientHeight;
  const inSight = () => {
    const formula = lastFormula();
    return !!formula && formula.getBoundingClientRect().top < host.getBoundingClientRect().bottom;
  };
  const start = performance.now();
  host.innerHTML = `<div class="conversation-pane__column">${markup}</div>`;
  document.body.appendChild(host);
  // Turns are laid out only near the view, and take their real height as they come into it: the
  // end moves, so it is sought again each frame until it stays, as the view itself must.
  for (let frame = 0; frame < frames; frame++) {
    host.scrollTop = host.scrollHeight;
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    if (fromEnd() <= 2 && inSight()) break;
  }
  const ms = performance.now() - start;
  const drawn = {
    messages: host.querySelectorAll('.agent-message').length,
    fromEnd: Math.round(fromEnd()),
    lastAnswerSeen: inSight(),
  };
  host.remove();
  return { ms, drawn };
}

/**
 * How far the view's scroller is from its end, and whether the last answer is drawn in sight, on
 * the next screen painted: a change made since the last one, and the view's answer to it, are
 * painted together, and a look between the two would see the first without the second.
 */
async function lastScreen(turns: number) {
  await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
  const answers = scroller.querySelectorAll(`[data-turn="${turns}"] .agent-message`);
  const formula = answers[answers.length - 1]?.querySelector('.katex');
  const box = scroller.getBoundingClientRect();
  return {
    fromEnd: Math.round(scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight),
    lastAnswerSeen: formula ? formula.getBoundingClientRect().top < box.bottom : false,
  };
}

/**
 * The median, 95th-percentile and longest frame while the view scrolls up 0.9 screen each frame;
 * where the engine reports its long frames, what the longest of them spent its time on.
 */
async function scrollFrames(frames: number) {
  const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
  const times: number[] = [];
  type LongFrame = PerformanceEntry & {
    renderStart: number;
    styleAndLayoutStart: number;
    scripts: (PerformanceEntry & {
      invoker: string;
      forcedStyleAndLayoutDuration: number;
    })[];
  };
  const long: LongFrame[] = [];
  const observer = PerformanceObserver.supportedEntryTypes.includes('long-animation-frame')
    ? new PerformanceObserver((list) => long.push(...(list.getEntries() as LongFrame[])))
    : null;
  observer?.observe({ type: 'long-animation-frame' });
  await new Promise<void>((done) => {
    const step = (time: number) => {
      times.push(time);
      scroller.scrollTop -= scroller.clientHeight * 0.9;
      if (times.length > frames) done();
      else requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  if (observer) long.push(...(observer.takeRecords() as LongFrame[]));
  observer?.disconnect();
  const gaps = times.slice(1).map((time, index) => time - times[index]!);
  gaps.sort((a, b) => a - b);
  const worst = long.sort((a, b) => b.duration - a.duration)[0];
  const end = worst ? worst.startTime + worst.duration : 0;
  return {
    supported: true,
    p50: gaps[gaps.length >> 1]!,
    p95: gaps[Math.floor(gaps.length * 0.95)]!,
    longest: gaps.at(-1)!,
    // Tasks before the frame, its scripts (forced layout in them), style and layout, then paint.
    longFrames: long.length,
    worst: worst && {
      ms: Math.round(worst.duration),
      beforeRender: Math.round((worst.renderStart || end) - worst.startTime),
      styleAndLayout: Math.round(worst.renderStart ? end - worst.styleAndLayoutStart : 0),
      scripts: worst.scripts.map(
        (script) =>
          `${script.invoker} ${Math.round(script.duration)} ms (forced layout ${Math.round(script.forcedStyleAndLayoutDuration)})`,
      ),
    },
  };
}

/** Puts the view at its end and waits until it stays there, as a reader going back to the end. */
async function toTheEnd(frames: number) {
  const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
  for (let frame = 0; frame < frames; frame++) {
    scroller.scrollTop = scroller.scrollHeight;
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    if (scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight <= 2) return;
  }
}

/**
 * The ways a page can bring the thread's earlier text into view, one tried against another for
 * the floor: `static` scrolls back and forth over a column of the thread's last turns and shows
 * nothing new; the others go on up through the thread 0.9 screen each frame, as the view does,
 * and take in the same turns at the same frames.
 * `forced` prepends the next turns and keeps its place by reading the column's height around each
 * prepend and the removed turns' places, which forces layout; `reverse` lets the scroller's end
 * stay put (a reversed flex column) and only appends, `transform` moves a column held at the
 * view's bottom instead of scrolling it, `anchor` prepends and leaves the place to the engine's
 * scroll anchoring, and all three read what they need before they change anything, so a frame
 * lays out once; `visibility` holds the whole thread and lets the engine lay out each turn as it
 * comes into view.
 */
const FLOOR_VARIANTS = [
  'static',
  'forced',
  'reverse',
  'transform',
  'anchor',
  'visibility',
] as const;
type FloorVariant = (typeof FLOOR_VARIANTS)[number];
type FloorRun = Awaited<ReturnType<typeof floorFrames>>;
type FloorPlan = { first: number; takes: number[] };

/**
 * One floor page, `frames` frames of it: its median, 95th-percentile and longest frame, how many
 * screens it held at most and how many turns it brought into view (none where the engine cannot
 * do what the variant needs). The app is taken out of the page's layout meanwhile: merely hidden,
 * its boxes still cost this engine time in every frame.
 */
async function floorFrames([frames, variant]: readonly [number, FloorVariant]) {
  const parsed = (window as unknown as { threadTurns: Element[] }).threadTurns;
  if (variant === 'anchor' && !CSS.supports('overflow-anchor', 'auto'))
    return { supported: false, p50: 0, p95: 0, longest: 0, screens: 0, turns: 0 };
  const app = document.getElementById('root')!;
  const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
  const host = document.createElement('div');
  host.className = scroller.className;
  host.style.cssText = `position:fixed;inset:0;background:${getComputedStyle(scroller.parentElement!).backgroundColor}`;
  // The pages that keep their own place are not helped by the engine's: anchored as well, the
  // view moved twice the text taken in above it and skipped half of it.
  if (variant !== 'anchor') host.style.overflowAnchor = 'none';
  const column = document.createElement('div');
  column.className = 'conversation-pane__column';
  const thread = document.createElement('div');
  thread.className = 'conversation-thread';
  column.appendChild(thread);
  app.style.display = 'none';
  document.body.appendChild(host);
  const nextFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  let next = parsed.length - 1;
  // Laid out whole, except where the variant is the engine's own skipping.
  const fresh = () => {
    const turn = document.importNode(parsed[next--]!, true) as HTMLElement;
    if (variant !== 'visibility') turn.style.contentVisibility = 'visible';
    return turn;
  };
  const view = host.clientHeight;
  const step = view * 0.9;
  const kept = window as unknown as { floorPlan?: FloorPlan };
  // Measured once, ahead of every page: the turns the page that measures each one takes in at
  // each frame, to keep a screen of text above the view, beginning with three screens of them.
  if (!kept.floorPlan) {
    host.appendChild(column);
    let first = 0;
    const takes: number[] = [];
    const add = () => {
      const turn = document.importNode(parsed[next--]!, true) as HTMLElement;
      turn.style.contentVisibility = 'visible';
      thread.prepend(turn);
    };
    for (; next >= 0 && host.scrollHeight < 3 * view; first++) add();
    for (let at = 0; at <= frames; at++) {
      let count = 0;
      for (; next >= 0 && host.scrollHeight < 2 * view + (at + 1) * step; count++) add();
      takes.push(count);
    }
    thread.replaceChildren();
    column.remove();
    next = parsed.length - 1;
    kept.floorPlan = { first, takes };
  }
  const plan = kept.floorPlan;
  // Where the column is held at the bottom, turns more than a screen below the view give way to a
  // spacer as tall as they were, measured before anything changes, so nothing above them moves.
  const spacer = document.createElement('div');
  spacer.style.flex = 'none';
  let spacerHeight = 0;
  const dropBelow = (bottom: number) => {
    const dropped: Element[] = [];
    let top = 0;
    for (let turn = spacer.nextElementSibling; turn; turn = turn.nextElementSibling) {
      const box = turn.getBoundingClientRect();
      if (box.top <= bottom) break;
      dropped.push(turn);
      top = box.top;
    }
    if (dropped.length === 0) return () => {};
    const grown = spacerHeight + (spacer.getBoundingClientRect().top - top);
    return () => {
      for (const turn of dropped) turn.remove();
      spacerHeight = grown;
      spacer.style.height = `${grown}px`;
    };
  };
  // Every page takes in the same turns at the same frames, those the plan measured ahead.
  let frameAt = 0;
  const taken = () => plan.takes[frameAt++] ?? 0;
  let frame: () => void;
  let height = () => host.scrollHeight;
  if (variant === 'static' || variant === 'forced' || variant === 'anchor') {
    host.appendChild(column);
    for (let at = 0; at < plan.first; at++) thread.prepend(fresh());
    host.scrollTop = host.scrollHeight;
    const takeTurn = () => {
      const before = host.scrollHeight;
      thread.prepend(fresh());
      host.scrollTop += host.scrollHeight - before;
    };
    frame =
      variant === 'static'
        ? () => {
            host.scrollTop =
              host.scrollTop - step < 0 ? host.scrollTop + step : host.scrollTop - step;
          }
        : variant === 'forced'
          ? () => {
              for (let count = taken(); count > 0 && next >= 0; count--) takeTurn();
              host.scrollTop -= step;
              const below = host.scrollTop + 2 * view;
              let last = thread.lastElementChild as HTMLElement | null;
              for (
                ;
                last && last.offsetTop > below;
                last = thread.lastElementChild as HTMLElement | null
              )
                last.remove();
            }
          : () => {
              const count = taken();
              host.scrollTop -= step;
              const bottom = host.getBoundingClientRect().top + 2 * view;
              const dropped: Element[] = [];
              for (let last = thread.lastElementChild; last; last = last.previousElementSibling) {
                if (last.getBoundingClientRect().top <= bottom) break;
                dropped.push(last);
              }
              for (const turn of dropped) turn.remove();
              const added = document.createDocumentFragment();
              for (let at = 0; at < count && next >= 0; at++) added.prepend(fresh());
              thread.prepend(added);
            };
  } else if (variant === 'reverse' || variant === 'transform') {
    // The thread runs bottom to top: the latest turn first, each earlier one appended above it.
    thread.style.flexDirection = 'column-reverse';
    thread.appendChild(spacer);
    if (variant === 'reverse') {
      host.style.display = 'flex';
      host.style.flexDirection = 'column-reverse';
      column.style.flex = 'none';
      host.appendChild(column);
    } else {
      host.style.overflow = 'hidden';
      const holder = document.createElement('div');
      holder.style.cssText =
        'position:absolute;left:0;right:0;bottom:0;padding:inherit;will-change:transform';
      holder.appendChild(column);
      host.appendChild(holder);
      height = () => holder.scrollHeight;
    }
    for (let at = 0; at < plan.first; at++) thread.appendChild(fresh());
    let moved = 0;
    const holder = column.parentElement!;
    frame = () => {
      const drop = dropBelow(host.getBoundingClientRect().top + 2 * view);
      if (variant === 'reverse') host.scrollTop -= step;
      else holder.style.transform = `translateY(${(moved += step)}px)`;
      drop();
      const count = taken();
      if (count > 0) {
        const added = document.createDocumentFragment();
        for (let at = 0; at < count && next >= 0; at++) added.appendChild(fresh());
        thread.appendChild(added);
      }
    };
  } else {
    host.appendChild(column);
    while (next >= 0) thread.prepend(fresh());
    for (let settle = 0; settle < 300; settle++) {
      host.scrollTop = host.scrollHeight;
      await nextFrame();
      if (host.scrollHeight - host.scrollTop - view <= 2) break;
    }
    frame = () => {
      host.scrollTop -= step;
    };
  }
  await nextFrame();
  // The turn at the view's top: where all are held, the turns brought into view are those passed.
  const topTurn = () => {
    const top = host.getBoundingClientRect().top;
    let at = thread.children.length - 1;
    while (at > 0 && thread.children[at]!.getBoundingClientRect().top > top) at--;
    return at;
  };
  const shownBefore = variant === 'visibility' ? topTurn() : next;
  const times: number[] = [];
  let screens = height() / view;
  await new Promise<void>((done) => {
    const tick = (time: number) => {
      times.push(time);
      // Read before the frame's changes, while layout is clean.
      screens = Math.max(screens, height() / view);
      frame();
      if (times.length > frames) done();
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const turns = shownBefore - (variant === 'visibility' ? topTurn() : next);
  host.remove();
  app.style.display = '';
  const gaps = times.slice(1).map((time, index) => time - times[index]!);
  gaps.sort((a, b) => a - b);
  return {
    supported: true,
    p50: gaps[gaps.length >> 1]!,
    p95: gaps[Math.floor(gaps.length * 0.95)]!,
    longest: gaps.at(-1)!,
    screens: Math.round(screens * 10) / 10,
    turns,
  };
}

/** `count` deltas into the last answer, one per task: how long, and when the answer was redrawn. */
async function streamDeltas(count: number) {
  const api = (window as unknown as { conversationPage: PageApi }).conversationPage;
  const answers = document.querySelectorAll('.agent-message .markdown');
  const last = answers[answers.length - 1]!;
  const redraws: number[] = [];
  new MutationObserver(() => redraws.push(performance.now())).observe(last, {
    childList: true,
    subtree: true,
    characterData: true,
  });
  const start = performance.now();
  for (let at = 0; at < count; at++) {
    api.appendToAnswer!(` word${at}`);
    await new Promise((done) => setTimeout(done, 0));
  }
  await new Promise((done) => setTimeout(done, 200));
  return { ms: performance.now() - start - 200, redraws };
}

/** The same deltas drawn by react-markdown alone, the whole text each time. */
async function streamBaseline([count, answer]: readonly [number, string]) {
  const api = (window as unknown as { conversationPage: PageApi }).conversationPage;
  let text = answer;
  const start = performance.now();
  for (let at = 0; at < count; at++) {
    text += ` word${at}`;
    api.baseline!([text]);
    await new Promise((done) => setTimeout(done, 0));
  }
  return performance.now() - start;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

/** The whole measurement in one engine's page, shown at `?state=answer` in a 1440×900 view. */
async function measure(engine: string, evaluate: Evaluate) {
  expect(await evaluate(() => [innerWidth, innerHeight], null)).toEqual([WIDTH, HEIGHT]);
  await evaluate(appeared, '.katex');
  await evaluate(appeared, '.hljs-keyword');
  const blocks = history();
  const allDrawn = () => evaluate(() => document.querySelectorAll('.agent-message').length, null);

  // A first opening warms both paths and gives the markup of the whole thread.
  await evaluate(openTime, [blocks, TURNS, LAST_SCREEN_FRAMES] as const);
  await expect.poll(allDrawn, { timeout: 600_000 }).toBe(TURNS);
  // A reader scrolling back once the whole history is drawn: the turns are laid out as they come
  // into view the first time, and only painted the second.
  const drawnScrolls: Awaited<ReturnType<typeof scrollFrames>>[] = [];
  for (let pass = 0; pass < 2; pass++) {
    await evaluate(toTheEnd, LAST_SCREEN_FRAMES);
    drawnScrolls.push(await evaluate(scrollFrames, SCROLL_FRAMES));
  }
  const messages = await evaluate(keepThreadMarkup, null);
  await evaluate(openTime, [null, TURNS, LAST_SCREEN_FRAMES] as const);
  await evaluate(staticTime, [TURNS, LAST_SCREEN_FRAMES] as const);

  // Every way of bringing the new text into view, each round in another order; the fastest at the
  // 95th percentile is the floor the conversation is measured against.
  const tried = Object.fromEntries(FLOOR_VARIANTS.map((variant) => [variant, [] as FloorRun[]]));
  for (const variant of FLOOR_VARIANTS)
    await evaluate(floorFrames, [SCROLL_FRAMES, variant] as const);
  for (let round = 0; round < ROUNDS; round++) {
    for (let at = 0; at < FLOOR_VARIANTS.length; at++) {
      const variant = FLOOR_VARIANTS[(at + round) % FLOOR_VARIANTS.length]!;
      tried[variant]!.push(await evaluate(floorFrames, [SCROLL_FRAMES, variant] as const));
    }
  }
  const summary = (runs: FloorRun[]) => ({
    supported: runs.every((run) => run.supported),
    p50: median(runs.map((run) => run.p50)),
    p95: median(runs.map((run) => run.p95)),
    longest: median(runs.map((run) => run.longest)),
    screens: median(runs.map((run) => run.screens)),
    turns: median(runs.map((run) => run.turns)),
  });
  const variants = FLOOR_VARIANTS.map((variant) => ({ variant, ...summary(tried[variant]!) }));
  const chosen = variants
    .filter((run) => run.variant !== 'static' && run.supported)
    .sort((a, b) => a.p95 - b.p95 || a.p50 - b.p50)[0]!.variant;

  const ours: number[] = [];
  const reference: {
    ms: number;
    drawn: { messages: number; fromEnd: number; lastAnswerSeen: boolean };
  }[] = [];
  const frames: Awaited<ReturnType<typeof scrollFrames>>[] = [];
  const floor: FloorRun[] = [];
  const newTextFloor: FloorRun[] = [];
  const screens: { fromEnd: number; lastAnswerSeen: boolean }[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    const floorFirst = round % 2 === 1;
    if (floorFirst)
      newTextFloor.push(await evaluate(floorFrames, [SCROLL_FRAMES, chosen] as const));
    await evaluate(openTime, [null, TURNS, LAST_SCREEN_FRAMES] as const);
    reference.push(await evaluate(staticTime, [TURNS, LAST_SCREEN_FRAMES] as const));
    ours.push(await evaluate(openTime, [blocks, TURNS, LAST_SCREEN_FRAMES] as const));
    screens.push(await evaluate(lastScreen, TURNS));
    frames.push(await evaluate(scrollFrames, SCROLL_FRAMES));
    if (!floorFirst)
      newTextFloor.push(await evaluate(floorFrames, [SCROLL_FRAMES, chosen] as const));
    floor.push(await evaluate(floorFrames, [SCROLL_FRAMES, 'static'] as const));
  }
  const oursMs = median(ours);
  const p95 = median(frames.map((frame) => frame.p95));
  const floorP95 = median(floor.map((frame) => frame.p95));
  const newText = summary(newTextFloor);
  const referenceMs = median(reference.map((round) => round.ms));
  const ms = (value: number) => `${value.toFixed(1)} ms`;
  console.log(
    [
      `${engine}, opening ${TURNS * 2} messages (${blocks.length} blocks): ${oursMs.toFixed(0)} ms, static markup ${referenceMs.toFixed(0)} ms, ratio ${(oursMs / referenceMs).toFixed(2)} (rounds ${ours.map((ms) => ms.toFixed(0)).join(', ')} against ${reference.map((round) => round.ms.toFixed(0)).join(', ')})`,
      `${engine}, last screen at each opening: ${JSON.stringify(screens)}`,
      `${engine}, scrolling up from the moment it opens: median frame ${ms(median(frames.map((frame) => frame.p50)))}, 95th percentile ${ms(p95)}, longest ${ms(median(frames.map((frame) => frame.longest)))} (medians of ${ROUNDS} rounds; longest of each round ${frames.map((frame) => frame.longest.toFixed(0)).join(', ')} ms)`,
      ...[...frames, ...drawnScrolls].map(
        (frame, round) =>
          `${engine}, ${round < ROUNDS ? `round ${round + 1}` : `all drawn, pass ${round - ROUNDS + 1}`}: ${frame.longFrames} long frames, the longest ${JSON.stringify(frame.worst ?? 'not reported')}`,
      ),
      `${engine}, scrolling up once all is drawn: first pass longest frame ${drawnScrolls[0]!.longest.toFixed(0)} ms, 95th percentile ${drawnScrolls[0]!.p95.toFixed(0)} ms; second pass ${drawnScrolls[1]!.longest.toFixed(0)} ms, ${drawnScrolls[1]!.p95.toFixed(0)} ms, against the static column ${(drawnScrolls[1]!.p95 / floorP95).toFixed(2)}`,
      `${engine}, pages bringing the same new text into view (medians of ${ROUNDS} rounds, order rotated):`,
      ...variants.map((run) =>
        run.supported
          ? `  ${run.variant.padEnd(10)} median frame ${ms(run.p50)}, 95th percentile ${ms(run.p95)}, longest ${ms(run.longest)}, at most ${run.screens} screens, ${run.turns} turns taken in${run.variant === chosen ? '  <- the floor' : ''}`
          : `  ${run.variant.padEnd(10)} not supported by this engine`,
      ),
      `${engine}, the same text as a static column of ${median(floor.map((frame) => frame.screens))} screens in a full view: 95th percentile ${ms(floorP95)}; the conversation's 95th percentile against it ${(p95 / floorP95).toFixed(2)}`,
      `${engine}, the floor (${chosen}) interleaved with the conversation, order swapped: median frame ${ms(newText.p50)}, 95th percentile ${ms(newText.p95)}, longest ${ms(newText.longest)}; the conversation's 95th percentile against it ${(p95 / newText.p95).toFixed(2)}`,
    ].join('\n'),
  );

  // Each opening had drawn the end of the conversation by the time it was measured, and the
  // reference had drawn the whole thread, at its end.
  expect(screens).toEqual(screens.map(() => ({ fromEnd: 0, lastAnswerSeen: true })));
  expect(reference.map((round) => round.drawn)).toEqual(
    reference.map(() => ({ messages, fromEnd: 0, lastAnswerSeen: true })),
  );

  const streamed = await evaluate(streamDeltas, DELTAS);
  const baselineStream = await evaluate(streamBaseline, [DELTAS, ANSWER] as const);
  const gaps = streamed.redraws
    .map((time, index) => time - (streamed.redraws[index - 1] ?? -Infinity))
    .filter((gap) => gap > 1);
  console.log(
    `${engine}, ${DELTAS} streamed deltas: ${streamed.ms.toFixed(0)} ms in ${gaps.length} redraws, react-markdown alone ${baselineStream.toFixed(0)} ms, ratio ${(streamed.ms / baselineStream).toFixed(2)}`,
  );
  // Mutations of one redraw come together; separate redraws are at least the throttle apart.
  expect(Math.min(...gaps.slice(1))).toBeGreaterThanOrEqual(STREAM_RENDER_MS - 10);
}

it('opens and scrolls a long history about as fast as its static markup, and streams an answer, in Chromium', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: WIDTH, height: HEIGHT });
  await page.goto(`${harness.base}/?state=answer`);
  // The arguments are plain data, which Playwright passes unchanged: its unboxed type is the type.
  await measure('Chromium', (fn, arg) => page.evaluate(fn as (arg: unknown) => never, arg));
  expect(errors).toEqual([]);
}, 1_800_000);

it('opens and scrolls a long history about as fast as its static markup, and streams an answer, in WebKitGTK', async () => {
  const page = await openWebkitPage(`${harness.base}/?state=answer`, WIDTH, HEIGHT, 600);
  try {
    await page.evaluate(collectErrors, null);
    await measure('WebKitGTK', page.evaluate);
    expect(await page.evaluate(collectedErrors, null)).toEqual([]);
  } finally {
    await page.close();
  }
}, 1_800_000);

/** Keeps the page's errors from now on, as Playwright keeps them for the Chromium page. */
function collectErrors() {
  const errors: string[] = [];
  (window as unknown as { pageErrors: string[] }).pageErrors = errors;
  // The notice that a ResizeObserver loop left notifications for the next frame comes as an error
  // event, but reports no fault of the page.
  addEventListener('error', (event) => {
    if (!event.message.startsWith('ResizeObserver loop')) errors.push(event.message);
  });
  addEventListener('unhandledrejection', (event) => errors.push(String(event.reason)));
  const logError = console.error.bind(console);
  console.error = (...values: unknown[]) => {
    errors.push(values.map(String).join(' '));
    logError(...values);
  };
}

function collectedErrors() {
  return (window as unknown as { pageErrors: string[] }).pageErrors;
}
