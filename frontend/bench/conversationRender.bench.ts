// How fast the conversation view draws, against react-markdown alone drawing the same texts in
// the same page: loading a 2,000-block history, and streaming 500 deltas into its last answer.
// Prints the ratios (the goal is at most 1.5) and checks that a streaming answer redraws at most
// once per 90 ms.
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

const TURNS = 400;
const DELTAS = 500;
const STREAM_RENDER_MS = 90;

let harness: Harness;
let built: string;

// The page's build may take minutes on a loaded machine.
beforeAll(async () => {
  built = await mkdtemp(join(tmpdir(), 'tamsu-render-bench-'));
  // The test runner's own NODE_ENV would otherwise give React's development build, whose double
  // renders in StrictMode the baseline (drawn outside it) never pays: users run the production one.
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

/** 400 turns of five blocks: a question, two tool calls, a note and a full answer. */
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

/** What the view shows of the history: the questions and the answers (the notes fold away). */
const texts = (blocks: Block[]) =>
  blocks.flatMap((block, at) =>
    block.kind === 'user'
      ? [block.text]
      : block.kind === 'agent' && blocks[at + 1]?.kind !== 'tool-call'
        ? [block.markdown]
        : [],
  );

/** Milliseconds until the page has drawn after `action`. */
function timed(page: Page, action: string, argument: unknown): Promise<number> {
  return page.evaluate(
    async ([name, value]) => {
      const api = (
        window as unknown as { conversationPage: Record<string, (arg: unknown) => void> }
      ).conversationPage;
      const start = performance.now();
      api[name]!(value);
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      return performance.now() - start;
    },
    [action, argument] as const,
  );
}

it('draws a long history and a streaming answer about as fast as react-markdown alone', async () => {
  const { page, errors } = await harness.openPage();
  await page.setViewportSize({ width: 1440, height: 900 });
  await page.goto(`${harness.base}/?state=answer`);
  await page.locator('.katex').first().waitFor();
  await page.locator('.hljs-keyword').first().waitFor();
  const blocks = history();

  const ours = await timed(page, 'load', blocks);
  const alone = await timed(page, 'baseline', texts(blocks));
  await expect.poll(() => page.locator('.agent-message').count()).toBe(TURNS);
  console.log(
    `history of ${blocks.length} blocks: ${ours.toFixed(0)} ms, react-markdown alone ${alone.toFixed(0)} ms, ratio ${(ours / alone).toFixed(2)}`,
  );

  // Deltas arrive one per task, as fast as the page takes them.
  const streamed = await page.evaluate(async (count) => {
    const api = (window as unknown as { conversationPage: Record<string, (arg: unknown) => void> })
      .conversationPage;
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
      const api = (
        window as unknown as { conversationPage: Record<string, (arg: unknown) => void> }
      ).conversationPage;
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
    [
      `${DELTAS} streamed deltas: ${streamed.ms.toFixed(0)} ms in ${gaps.length} redraws, react-markdown alone ${baselineStream.toFixed(0)} ms, ratio ${(streamed.ms / baselineStream).toFixed(2)}`,
    ].join('\n'),
  );
  // Mutations of one redraw come together; separate redraws are at least the throttle apart.
  expect(Math.min(...gaps.slice(1))).toBeGreaterThanOrEqual(STREAM_RENDER_MS - 10);
  expect(errors).toEqual([]);
}, 900_000);
