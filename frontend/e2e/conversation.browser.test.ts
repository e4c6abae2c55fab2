// The conversation view in a real Chromium: the work area of the app with a conversation in the
// session store, drawn in both themes at two window sizes, with pictures for looking at.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import react from '@vitejs/plugin-react';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, expect, it } from 'vitest';
import { shippedLocales } from '../src/core/locale';
import { startHarness, type Harness } from './harness';
import { spillsSideways } from './pictures';

const pictures = process.env.TAMSU_SCREENSHOTS ?? resolve(import.meta.dirname, '../screenshots');
const sizes = [
  [1440, 900],
  [1000, 640],
] as const;
const themes = ['light', 'dark'] as const;

let harness: Harness;
let built: string;

beforeAll(async () => {
  built = await mkdtemp(join(tmpdir(), 'tamsu-conversation-page-'));
  await build({
    configFile: false,
    root: resolve(import.meta.dirname, 'pages/conversation'),
    base: '/',
    logLevel: 'warn',
    plugins: [react()],
    // As the app's own build: workers that load libraries on demand are modules.
    worker: { format: 'es' },
    build: { outDir: built, emptyOutDir: true },
  });
  harness = await startHarness(undefined, built);
  await mkdir(pictures, { recursive: true });
});

afterAll(async () => {
  await harness?.close();
  if (built) await rm(built, { recursive: true, force: true });
});

async function open(
  state: string,
  options: {
    theme?: string;
    lang?: string;
    size?: readonly [number, number];
    extra?: Record<string, string>;
    /** What shows once the page is drawn, when not the conversation itself. */
    ready?: string;
  } = {},
) {
  const { page, errors } = await harness.openPage();
  const [width, height] = options.size ?? sizes[0];
  await page.setViewportSize({ width, height });
  const query = new URLSearchParams({
    state,
    theme: options.theme ?? 'light',
    lang: options.lang ?? 'en',
    ...options.extra,
  });
  await page.goto(`${harness.base}/?${query}`);
  if (options.ready) await page.locator(options.ready).first().waitFor();
  else {
    await page.locator('.conversation-thread').waitFor();
    // Formulas and highlighting load on first use.
    await page.locator('.katex').first().waitFor();
    await page.locator('.hljs-keyword').first().waitFor();
  }
  await page.evaluate(() => document.fonts.ready);
  return { page, errors };
}

async function picture(page: Page, name: string) {
  await page.screenshot({ path: join(pictures, `${name}.png`) });
}

it('draws an answer with a formula, highlighted code and a table, and folds the work before it', async () => {
  const { page, errors } = await open('answer');
  const answer = page
    .locator('.agent-message')
    .filter({ hasText: 'Half-life from the decay curve' });
  await expect.poll(() => answer.locator('.katex-display').count()).toBe(1);
  expect(await answer.locator('table tr').count()).toBe(4);
  expect(await answer.locator('pre code .hljs-keyword').count()).toBeGreaterThan(0);
  // Raw HTML in the text shows as text, never as markup.
  expect(await answer.locator('b').count()).toBe(0);
  expect(await answer.textContent()).toContain('<b>Raw HTML stays text.</b>');
  // The work before the answer folds behind its duration; opening it shows the calls.
  const worked = page.locator('.worked__toggle').first();
  expect(await worked.textContent()).toContain('Took 41s');
  expect(await page.locator('.tool-row').count()).toBe(0);
  // The reply took 119.6 s: two minutes, not one minute and sixty seconds.
  const meta = answer.locator('.turn-meta');
  expect(await meta.textContent()).toMatch(/2m(?!\s*\d)/);
  expect(await meta.textContent()).toContain('64k tokens');
  expect(await meta.textContent()).toContain('$0.07');
  // The meta line starts where the answer does, though the actions beside it are hidden.
  expect((await meta.boundingBox())!.x).toBeCloseTo((await answer.boundingBox())!.x, 0);
  // A citation found in the turn's search results shows no warning.
  expect(await page.locator('.literature-warning').count()).toBe(0);
  expect(await page.locator('.findings-card').textContent()).toContain('· 2 findings');
  // One mark per turn; the last turn is in view at the end of the conversation.
  expect(await page.getByRole('button', { name: /^Jump to turn/ }).count()).toBe(2);
  await expect
    .poll(() => page.getByRole('button', { name: 'Jump to turn 2' }).getAttribute('aria-current'))
    .toBe('true');
  for (const theme of themes)
    for (const size of sizes) {
      const shown =
        theme === 'light' && size === sizes[0]
          ? page
          : (await open('answer', { theme, size })).page;
      await shown
        .locator('.conversation-pane__scroll')
        .evaluate((element) => (element.scrollTop = 0));
      await picture(shown, `conversation-answer-${theme}-${size[0]}x${size[1]}`);
      await shown
        .locator('.conversation-pane__scroll')
        .evaluate((element) => (element.scrollTop = element.scrollHeight));
      await picture(shown, `conversation-end-${theme}-${size[0]}x${size[1]}`);
    }
  await worked.click();
  await expect
    .poll(() => page.locator('.worked__body .tool-row, .worked__body .tool-group').count())
    .toBeGreaterThan(0);
  await page.locator('.worked__body .tool-group__head').first().click();
  await page.locator('.tool-row__head').filter({ hasText: 'python fit.py' }).click();
  expect(await page.locator('.tool-detail').first().textContent()).toContain('$ python fit.py');
  await page.locator('.worked').first().scrollIntoViewIfNeeded();
  await picture(page, 'conversation-worked-open-light-1440x900');
  expect(errors).toEqual([]);
});

it('shows a waiting call as its own card and asks for permission above the composer', async () => {
  for (const theme of themes)
    for (const size of sizes) {
      const { page, errors } = await open('permission', { theme, size });
      const card = page.locator('[data-interaction="permission"]');
      await card.waitFor();
      expect(await card.textContent()).toContain('The agent asks permission: bash');
      expect(await card.getByRole('button').allTextContents()).toEqual([
        'Reject',
        'Always allow',
        'Allow once',
      ]);
      expect(await page.locator('.tool-waiting').textContent()).toContain('pip install lmfit');
      expect(await page.locator('.conversation-pane__status').textContent()).toContain('Paused');
      await picture(page, `conversation-permission-${theme}-${size[0]}x${size[1]}`);
      expect(errors).toEqual([]);
    }
});

it('offers the options of a question as buttons, and "Something else…" needs Submit', async () => {
  const { page, errors } = await open('question', { theme: 'dark' });
  const card = page.locator('[data-interaction="question"]');
  await card.waitFor();
  expect(await card.getByRole('radio').allTextContents()).toEqual([
    'LogarithmicShows the straight-line decay',
    'LinearShows the counts as measured',
  ]);
  expect(await card.getByRole('button', { name: 'Submit' }).count()).toBe(0);
  await picture(page, 'conversation-question-dark-1440x900');
  await card.getByRole('button', { name: 'Something else…' }).click();
  await card.getByPlaceholder('Or type your own answer…').fill('Both, side by side');
  expect(await card.getByRole('button', { name: 'Submit' }).isEnabled()).toBe(true);
  expect(errors).toEqual([]);
});

it('lists slash commands, turns "!" into a shell command and keeps the input history', async () => {
  const { page, errors } = await open('answer', { size: sizes[1] });
  const box = page.locator('.composer__input');
  await box.click();
  await box.pressSequentially('/ne');
  expect(await page.locator('.composer__option-label').allTextContents()).toEqual(['/new']);
  await picture(page, 'composer-commands-light-1000x640');
  await box.press('Escape');
  expect(await page.locator('.composer__list').count()).toBe(0);
  await box.fill('!ls -la');
  await page.locator('.composer__shell-badge').waitFor();
  await picture(page, 'composer-shell-light-1000x640');
  expect(await page.locator('.composer').getAttribute('data-mode')).toBe('shell');
  // ArrowUp in the middle of a text moves the caret; at the very start it recalls history.
  await page.evaluate(() =>
    localStorage.setItem('ruvo.inputHistory', JSON.stringify(['first', 'second'])),
  );
  await box.fill('line one\nline two');
  await box.press('ArrowUp');
  expect(await box.inputValue()).toBe('line one\nline two');
  await box.evaluate((element: HTMLTextAreaElement) => element.setSelectionRange(0, 0));
  await box.press('ArrowUp');
  expect(await box.inputValue()).toBe('second');
  await box.press('ArrowDown');
  expect(await box.inputValue()).toBe('line one\nline two');
  expect(errors).toEqual([]);
});

it('finds text in the conversation and draws the hits over it', async () => {
  const { page, errors } = await open('answer');
  await page.locator('.conversation-pane__scroll').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Control+f');
  const field = page.getByRole('textbox', { name: 'Find in conversation' });
  await field.fill('half-life');
  await expect.poll(() => page.locator('.find-bar__count').textContent()).toMatch(/^1\/\d+$/);
  expect(await page.locator('.vyd-find-hit-current').count()).toBeGreaterThan(0);
  await field.press('Enter');
  expect(await page.locator('.find-bar__count').textContent()).toMatch(/^2\//);
  await picture(page, 'find-bar-light-1440x900');
  await page.getByRole('button', { name: 'Regular expression' }).click();
  await field.fill('(');
  expect(await page.locator('.find-bar__count').textContent()).toBe('no results');
  await field.press('Escape');
  expect(await page.locator('[data-vyd-find-overlay]').count()).toBe(0);
  expect(errors).toEqual([]);
});

it('opens the link menu at the pointer for a link in an answer', async () => {
  const { page, errors } = await open('answer', { theme: 'dark' });
  const link = page.getByRole('link', { name: 'NIST tables' });
  await link.scrollIntoViewIfNeeded();
  await link.click();
  const menu = page.getByRole('menu');
  await menu.waitFor();
  expect(await menu.textContent()).toContain(
    'https://www.nist.gov/pml/radionuclide-half-life-measurements',
  );
  expect(await menu.getByRole('menuitem').allTextContents()).toEqual([
    'Open linkCtrl+Click',
    'Copy link',
  ]);
  await picture(page, 'link-menu-dark-1440x900');
  await page.keyboard.press('Escape');
  expect(await menu.count()).toBe(0);
  expect(errors).toEqual([]);
});

it.each(shippedLocales.map(({ code }) => code))('reads in %s', async (lang) => {
  const { page, errors } = await open('permission', { lang, size: sizes[1] });
  await page.locator('[data-interaction="permission"]').waitFor();
  await picture(page, `conversation-permission-${lang}-light-1000x640`);
  expect(await spillsSideways(page)).toEqual([]);
  const answer = (await open('answer', { lang, size: sizes[1] })).page;
  await answer.locator('.worked__toggle').first().click();
  await answer.locator('.tool-row').first().waitFor();
  await picture(answer, `conversation-tools-${lang}-light-1000x640`);
  expect(await spillsSideways(answer)).toEqual([]);
  expect(errors).toEqual([]);
});

async function everyLook(
  state: string,
  extra: Record<string, string>,
  name: string,
  prepare: (page: Page) => Promise<void>,
  ready?: string,
) {
  for (const theme of themes)
    for (const size of sizes) {
      const { page, errors } = await open(state, {
        theme,
        size,
        extra,
        ...(ready ? { ready } : {}),
      });
      await prepare(page);
      await picture(page, `${name}-${theme}-${size[0]}x${size[1]}`);
      expect(errors).toEqual([]);
      await page.close();
    }
}

it('plots the trajectory beside the conversation and filters its steps', async () => {
  const { page, errors } = await open('work', { extra: { panel: 'trajectory' } });
  const panel = page.getByRole('region', { name: 'Trajectory' });
  await panel.waitFor();
  expect(await panel.locator('.side-panel__title').textContent()).toBe('Trajectory15 steps');
  expect(await panel.locator('.trajectory__turn').allTextContents()).toEqual([
    'Turn 1',
    'Turn 2',
    'Turn 3',
  ]);
  expect(await panel.locator('.trajectory__span[data-lane="tool"]').count()).toBe(6);
  // The title bar's toggle shows the panel is open; the search keeps matching steps only.
  expect(
    await page
      .getByRole('button', { name: 'Trajectory', exact: true })
      .getAttribute('aria-pressed'),
  ).toBe('true');
  await panel.getByRole('searchbox', { name: 'Search steps' }).fill('fit.py');
  await expect.poll(() => panel.locator('.trajectory__step').count()).toBe(1);
  expect(await panel.locator('.trajectory__span[data-dimmed]').count()).toBe(12);
  await panel.getByRole('searchbox', { name: 'Search steps' }).fill('nothing like this');
  expect(await panel.locator('.side-panel__empty').textContent()).toBe('No steps match.');
  await panel.getByRole('searchbox', { name: 'Search steps' }).fill('');
  await panel.getByRole('button', { name: 'Turns' }).click();
  expect(await panel.locator('.trajectory__collapsed').first().textContent()).toBe(
    '…Fit the decay curve in data/decay.csv and report the half-life. · 6 steps',
  );
  await panel.getByRole('button', { name: 'Close trajectory' }).click();
  expect(await panel.count()).toBe(0);
  expect(errors).toEqual([]);
  await everyLook(
    'work',
    { panel: 'trajectory' },
    'conversation-trajectory',
    async (shown) => {
      await shown.getByRole('region', { name: 'Trajectory' }).waitFor();
    },
    // Below a 1024 px window the panel takes the conversation's place.
    '.trajectory',
  );
});

it('lists the sub-agents and opens a child conversation from its tool row', async () => {
  const { page, errors } = await open('work');
  // A finished turn's work is folded; the task row inside opens the panel only while it runs,
  // so the panel is opened from the title bar here.
  await page.getByRole('button', { name: 'Subagents', exact: true }).click();
  const panel = page.getByRole('region', { name: 'Subagents' });
  await panel.waitFor();
  expect(await panel.locator('.side-panel__title').textContent()).toBe('Subagents1 task');
  const row = panel.getByRole('button', { name: /Check the dead-time correction/ });
  expect(await row.textContent()).toContain('1m 35s');
  await row.click();
  await panel.locator('.subagents__detail').waitFor();
  expect(await panel.locator('.subagents__prompt').textContent()).toBe(
    'Estimate how much a dead-time correction changes the half-life.',
  );
  expect(await panel.locator('.subagents__detail .agent-message').textContent()).toContain(
    '8.006 h',
  );
  expect(errors).toEqual([]);
  await everyLook(
    'work',
    { panel: 'agents' },
    'conversation-subagents',
    async (shown) => {
      const region = shown.getByRole('region', { name: 'Subagents' });
      await region.waitFor();
      await region.getByRole('button', { name: /Check the dead-time correction/ }).click();
      await region.locator('.subagents__detail .agent-message').waitFor();
    },
    '.subagents',
  );
});

it('shows a presented file inline, folds it and opens it over the whole window', async () => {
  const { page, errors } = await open('work', { extra: { review: 'running' } });
  const inline = page.locator('.inline-artifact');
  await inline.scrollIntoViewIfNeeded();
  expect(await inline.locator('.file-preview__title').textContent()).toBe('Decay fit summary');
  await inline.locator('table').waitFor();
  // A background review of this conversation shows as a chip with a stop button.
  expect(await page.locator('.review-chip').textContent()).toContain(
    'Reviewing this checkpoint in the background…',
  );
  expect(await page.getByRole('button', { name: 'Stop the background review' }).count()).toBe(1);
  await inline.getByRole('button', { name: 'Collapse' }).click();
  expect(await inline.locator('.file-preview__body').count()).toBe(0);
  await inline.getByRole('button', { name: 'Expand' }).click();
  await inline.locator('table').waitFor();
  await inline.getByRole('button', { name: 'Maximize' }).click();
  const overlay = page.getByRole('dialog', { name: 'Decay fit summary' });
  await overlay.locator('table').waitFor();
  const box = (await overlay.boundingBox())!;
  expect([box.x, box.y]).toEqual([24, 24]);
  await page.keyboard.press('Escape');
  expect(await overlay.count()).toBe(0);
  await inline.getByRole('button', { name: 'Maximize' }).click();
  await overlay.waitFor();
  await page.mouse.click(8, 8);
  expect(await overlay.count()).toBe(0);
  expect(errors).toEqual([]);
  await everyLook('work', { review: 'running' }, 'conversation-inline-artifact', async (shown) => {
    await shown.locator('.inline-artifact table').scrollIntoViewIfNeeded();
  });
  await everyLook('work', {}, 'conversation-artifact-maximized', async (shown) => {
    const card = shown.locator('.inline-artifact');
    await card.scrollIntoViewIfNeeded();
    await card.getByRole('button', { name: 'Maximize' }).click();
    await shown.getByRole('dialog').locator('table').waitFor();
  });
});

it('in a split screen the side panel takes the pane, title bar included', async () => {
  const { page, errors } = await open('work', {
    extra: { panel: 'trajectory', split: '1' },
    ready: '.trajectory',
  });
  const panel = page.getByRole('region', { name: 'Trajectory' });
  await panel.waitFor();
  // The conversation's pane is the first; the new pane beside it holds a draft.
  const pane = page.locator('.layout-pane').first();
  expect(await pane.locator('.trajectory').count()).toBe(1);
  expect(await pane.locator('.pane__header').isVisible()).toBe(false);
  expect(await pane.locator('.conversation-thread').isVisible()).toBe(false);
  await picture(page, 'conversation-split-trajectory-light-1440x900');
  await panel.getByRole('button', { name: 'Close trajectory' }).click();
  await pane.locator('.conversation-thread').waitFor();
  expect(await pane.locator('.pane__header').isVisible()).toBe(true);
  expect(errors).toEqual([]);
});

/** Loads 40 turns, each taller than a third of the view; the first answer ends with `last`. */
async function loadTallTurns(page: Page, last = '') {
  await page.evaluate((last) => {
    const api = (window as unknown as { conversationPage: { load(blocks: unknown[]): void } })
      .conversationPage;
    // Taller than a third of the view, so that one turn alone stands at its reading line.
    const answer = (turn: number) =>
      Array.from({ length: 30 }, (_, line) => `Answer ${turn}, line ${line + 1}.`).join('\n\n');
    api.load(
      Array.from({ length: 40 }, (_, at) => [
        { kind: 'user', text: `Question ${at + 1}` },
        {
          kind: 'agent',
          markdown: at === 0 ? `${answer(1)}\n\n${last}` : answer(at + 1),
          created: 1,
          completed: 2,
        },
      ]).flat(),
    );
  }, last);
  await expect.poll(() => page.locator('[data-turn]').count()).toBe(40);
}

/** Scrolls each turn in turn to the top of the view, waiting each time until its mark is active. */
async function readTurns(page: Page, turns: number[]) {
  const active = (turn: number) =>
    page
      .getByRole('button', { name: `Jump to turn ${turn}`, exact: true })
      .getAttribute('aria-current');
  const scroller = page.locator('.conversation-pane__scroll');
  for (const turn of turns) {
    await scroller.evaluate((element, turn) => {
      const top = element.querySelector(`[data-turn="${turn}"]`)!.getBoundingClientRect().top;
      element.scrollTop += top - element.getBoundingClientRect().top;
    }, turn);
    await expect.poll(() => active(turn)).toBe('true');
  }
}

it('marks the turn in view as a long conversation scrolls', async () => {
  const { page, errors } = await open('answer');
  await loadTallTurns(page);
  await readTurns(page, [3, 17, 20, 37]);
  expect(errors).toEqual([]);
});

it('jumps to a turn whose earlier turns were never laid out', async () => {
  const { page, errors } = await open('answer');
  await loadTallTurns(page);
  const scroller = page.locator('.conversation-pane__scroll');
  const topOf = (turn: number) =>
    scroller.evaluate((element, turn) => {
      const top = element.querySelector(`[data-turn="${turn}"]`)!.getBoundingClientRect().top;
      return Math.round(top - element.getBoundingClientRect().top);
    }, turn);
  await readTurns(page, [3, 17, 20, 37]);
  await page.getByRole('button', { name: 'Jump to turn 9', exact: true }).click();
  // 16 px below the top of the view, as the turn's mark promises.
  await expect.poll(async () => Math.abs((await topOf(9)) - 16)).toBeLessThanOrEqual(1);
  expect(errors).toEqual([]);
});

it('"Latest" reaches the end past turns never laid out', async () => {
  const { page, errors } = await open('answer');
  await loadTallTurns(page);
  const scroller = page.locator('.conversation-pane__scroll');
  await scroller.evaluate((element) => (element.scrollTop = 0));
  await page.getByRole('button', { name: 'Latest' }).click();
  const fromEnd = () =>
    scroller.evaluate((element) =>
      Math.round(element.scrollHeight - element.scrollTop - element.clientHeight),
    );
  await expect.poll(fromEnd).toBeLessThanOrEqual(1);
  expect(errors).toEqual([]);
});

it('goes to a hit in a turn far from the view', async () => {
  const { page, errors } = await open('answer');
  await loadTallTurns(page, 'The calibration used the quartz ledger.');
  const scroller = page.locator('.conversation-pane__scroll');
  await scroller.evaluate((element) => (element.scrollTop = element.scrollHeight));
  await page.keyboard.press('Control+f');
  const field = page.getByRole('textbox', { name: 'Find in conversation' });
  await field.fill('quartz ledger');
  await expect.poll(() => page.locator('.find-bar__count').textContent()).toBe('1/1');
  await field.press('Enter');
  // Into the middle of the view, a quarter of it either side.
  const hitInMiddle = () =>
    scroller.evaluate((element) => {
      const hit = element.querySelector('.vyd-find-hit-current');
      const box = element.getBoundingClientRect();
      const top = hit?.getBoundingClientRect().top ?? -Infinity;
      return top >= box.top + box.height / 4 && top < box.bottom - box.height / 4;
    });
  await expect.poll(hitInMiddle).toBe(true);
  expect(errors).toEqual([]);
});

it('draws answers of one long word whole', async () => {
  const { page, errors } = await open('answer');
  for (const length of [30_000, 1 << 20]) {
    await page.evaluate((size) => {
      const page = (window as unknown as { conversationPage: { load(blocks: unknown[]): void } })
        .conversationPage;
      // Path characters that never end in a known extension: a scan that tries again from each
      // position costs the square of the length.
      const word = 'dataset.v2/'.repeat(Math.ceil(size / 11)).slice(0, size);
      // After this call has answered, as an event from the agent server would come.
      setTimeout(() =>
        page.load([
          { kind: 'user', text: 'Print the long word.' },
          { kind: 'agent', markdown: word, created: Date.now() - 1000, completed: Date.now() },
        ]),
      );
    }, length);
    await page.waitForFunction(
      (size) =>
        [...document.querySelectorAll('.agent-message')].some(
          (message) => (message.textContent ?? '').length >= size,
        ),
      length,
    );
  }
  expect(errors).toEqual([]);
});

it.each([
  ['nested list items', '- '.repeat(10_000) + 'the deepest item'],
  ['nested quotes', '>'.repeat(10_000) + ' the deepest quote'],
])('draws an answer of %s 10,000 levels deep as written, and the app goes on', async (_, text) => {
  const { page, errors } = await open('answer');
  const started = Date.now();
  await page.evaluate((markdown) => {
    const page = (window as unknown as { conversationPage: { load(blocks: unknown[]): void } })
      .conversationPage;
    setTimeout(() =>
      page.load([
        { kind: 'user', text: 'Nest it.' },
        { kind: 'agent', markdown, created: Date.now() - 1000, completed: Date.now() },
      ]),
    );
  }, text);
  const shown = page.locator('.agent-message [data-as-written]');
  await shown.locator('pre', { hasText: text.slice(-16) }).waitFor({ timeout: 60_000 });
  // A generous ceiling: unbounded, the page ran out of stack or took tens of seconds.
  expect(Date.now() - started).toBeLessThan(10_000);
  expect(await shown.getByRole('note').textContent()).toContain('nests more than 64 levels deep');
  // Still usable: the composer takes a prompt.
  const box = page.locator('.composer__input');
  await box.fill('Thanks, that is deep enough.');
  expect(await box.inputValue()).toBe('Thanks, that is deep enough.');
  await picture(page, `answer-as-written-${text.startsWith('-') ? 'list' : 'quote'}`);
  expect(errors).toEqual([]);
});
