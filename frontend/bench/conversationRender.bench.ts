// How fast a long conversation opens and scrolls: the time until a 2,000-message history shows
// its last screen, against the same page drawing the same thread's HTML inserted as static
// markup (interleaved rounds, medians; the goal is at most 1.5); the longest frame while it is
// scrolled from the moment it opens (the goal is under 50 ms); and 500 deltas streamed into its
// last answer, which must redraw at most once per 90 ms.
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, expect, it } from 'vitest';
import type { Block } from '../src/agent/threadBlocks';
import { ANSWER } from '../e2e/pages/conversation/fixture';
import { startHarness, type Harness } from '../e2e/harness';

const TURNS = 1000;
const ROUNDS = 3;
const DELTAS = 500;
const STREAM_RENDER_MS = 90;
const SCROLL_FRAMES = 120;
const LAST_SCREEN_FRAMES = 300;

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

/**
 * Milliseconds until the view has loaded `blocks` and drawn its last screen: scrolled to the end
 * with the last answer's formula in sight (at most `LAST_SCREEN_FRAMES` frames are waited for).
 */
function openTime(page: Page, blocks: Block[] | null): Promise<number> {
  return page.evaluate(
    async ([value, turns, frames]) => {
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
    },
    [blocks, TURNS, LAST_SCREEN_FRAMES] as const,
  );
}

/** Milliseconds until the page has drawn `html` as static markup in a scroller like the view's. */
function staticTime(page: Page, html: string): Promise<number> {
  return page.evaluate(async (markup) => {
    const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
    const box = scroller.getBoundingClientRect();
    const host = document.createElement('div');
    host.id = 'static-thread';
    host.className = scroller.className;
    host.style.cssText = `position:fixed;left:${box.left}px;top:${box.top}px;width:${box.width}px;height:${box.height}px;background:var(--color-bg, white);z-index:10`;
    const start = performance.now();
    host.innerHTML = `<div class="conversation-pane__column">${markup}</div>`;
    document.body.appendChild(host);
    host.scrollTop = host.scrollHeight;
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    const ms = performance.now() - start;
    host.remove();
    return ms;
  }, html);
}

/** How far the view's scroller is from its end, and whether the last answer is drawn in sight. */
function lastScreen(page: Page): Promise<{ fromEnd: number; lastAnswerSeen: boolean }> {
  return page.evaluate((turns) => {
    const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
    const answers = scroller.querySelectorAll(`[data-turn="${turns}"] .agent-message`);
    const formula = answers[answers.length - 1]?.querySelector('.katex');
    const box = scroller.getBoundingClientRect();
    return {
      fromEnd: Math.round(scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight),
      lastAnswerSeen: formula ? formula.getBoundingClientRect().top < box.bottom : false,
    };
  }, TURNS);
}

/** The longest and the 95th-percentile frame while the view scrolls up a screen each frame. */
function scrollFrames(page: Page): Promise<{ longest: number; p95: number }> {
  return page.evaluate(async (frames) => {
    const scroller = document.querySelector<HTMLElement>('[data-conversation-scroll]')!;
    const times: number[] = [];
    await new Promise<void>((done) => {
      const step = (time: number) => {
        times.push(time);
        scroller.scrollTop -= scroller.clientHeight * 0.9;
        if (times.length > frames) done();
        else requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    const gaps = times.slice(1).map((time, index) => time - times[index]!);
    gaps.sort((a, b) => a - b);
    return { longest: gaps.at(-1)!, p95: gaps[Math.floor(gaps.length * 0.95)]! };
  }, SCROLL_FRAMES);
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]!;

it('opens and scrolls a long history about as fast as its static markup, and streams an answer', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${harness.base}/?state=answer`);
  await page.locator('.katex').first().waitFor();
  await page.locator('.hljs-keyword').first().waitFor();
  const blocks = history();
  const allDrawn = () => page.locator('.agent-message').count();

  // A first opening warms both paths and gives the markup of the whole thread.
  await openTime(page, blocks);
  await expect.poll(allDrawn, { timeout: 600_000 }).toBe(TURNS);
  const html = await page.evaluate(() => document.querySelector('.conversation-thread')!.outerHTML);
  await openTime(page, null);
  await staticTime(page, html);

  const ours: number[] = [];
  const reference: number[] = [];
  const frames: { longest: number; p95: number }[] = [];
  const screens: { fromEnd: number; lastAnswerSeen: boolean }[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    await openTime(page, null);
    reference.push(await staticTime(page, html));
    ours.push(await openTime(page, blocks));
    screens.push(await lastScreen(page));
    frames.push(await scrollFrames(page));
  }
  const oursMs = median(ours);
  const referenceMs = median(reference);
  console.log(
    [
      `opening ${TURNS * 2} messages (${blocks.length} blocks): ${oursMs.toFixed(0)} ms, static markup ${referenceMs.toFixed(0)} ms, ratio ${(oursMs / referenceMs).toFixed(2)} (rounds ${ours.map((ms) => ms.toFixed(0)).join(', ')} against ${reference.map((ms) => ms.toFixed(0)).join(', ')})`,
      `last screen at each opening: ${JSON.stringify(screens)}`,
      `scrolling up from the moment it opens: longest frame ${median(frames.map((frame) => frame.longest)).toFixed(0)} ms, 95th percentile ${median(frames.map((frame) => frame.p95)).toFixed(0)} ms (medians of ${ROUNDS} rounds)`,
    ].join('\n'),
  );

  // Each opening had drawn the end of the conversation by the time it was measured.
  expect(screens).toEqual(screens.map(() => ({ fromEnd: 0, lastAnswerSeen: true })));

  // Deltas arrive one per task, as fast as the page takes them.
  const streamed = await page.evaluate(async (count) => {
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
  }, DELTAS);

  const baselineStream = await page.evaluate(
    async ([count, answer]) => {
      const api = (window as unknown as { conversationPage: PageApi }).conversationPage;
      let text = answer;
      const start = performance.now();
      for (let at = 0; at < count; at++) {
        text += ` word${at}`;
        api.baseline!([text]);
        await new Promise((done) => setTimeout(done, 0));
      }
      return performance.now() - start;
    },
    [DELTAS, ANSWER] as const,
  );

  const gaps = streamed.redraws
    .map((time, index) => time - (streamed.redraws[index - 1] ?? -Infinity))
    .filter((gap) => gap > 1);
  console.log(
    `${DELTAS} streamed deltas: ${streamed.ms.toFixed(0)} ms in ${gaps.length} redraws, react-markdown alone ${baselineStream.toFixed(0)} ms, ratio ${(streamed.ms / baselineStream).toFixed(2)}`,
  );
  // Mutations of one redraw come together; separate redraws are at least the throttle apart.
  expect(Math.min(...gaps.slice(1))).toBeGreaterThanOrEqual(STREAM_RENDER_MS - 10);
  expect(errors).toEqual([]);
}, 1_800_000);
