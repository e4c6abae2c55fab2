import { render, renderHook, waitFor } from '@testing-library/react';
import { beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { ConversationThread } from './ConversationThread';
import type { ViewBlock } from './threadModel';
import { FIRST_TURNS, useDrawnFrom } from './useDrawnFrom';

const TURN_PX = 100;
// A batch a turn at a time takes a while on a loaded machine; this only ends a case that never ends.
const ALL_DRAWN = { timeout: 120_000 };

beforeAll(() => setupI18n('en'));

function conversation(turns: number, name: string): ViewBlock[] {
  return Array.from({ length: turns }, (_, turn): ViewBlock[] => [
    { kind: 'user', text: `${name} question ${turn + 1}` },
    { kind: 'agent', markdown: `${name} answer ${turn + 1}`, created: 1, completed: 2 },
  ]).flat();
}

const inScroller = (blocks: ViewBlock[]) => (
  <TooltipProvider>
    <div style={{ overflowY: 'auto' }} data-testid="scroller">
      <ConversationThread blocks={blocks} />
    </div>
  </TooltipProvider>
);

/** A scroller whose content is as tall as the turns drawn in it, for a page that lays nothing out. */
function scrolling(blocks: ViewBlock[]) {
  const view = render(inScroller(blocks));
  const scroller = view.getByTestId('scroller');
  Object.defineProperty(scroller, 'scrollHeight', {
    get: () => scroller.querySelectorAll('[data-turn]').length * TURN_PX,
  });
  const drawn = () =>
    [...scroller.querySelectorAll<HTMLElement>('[data-turn]')].map((turn) =>
      Number(turn.dataset.turn),
    );
  return { view, scroller, drawn };
}

const numbers = (from: number, to: number) =>
  Array.from({ length: to - from + 1 }, (_, at) => from + at);

it('opens a long conversation on its last turns and draws the earlier ones above them', async () => {
  const { scroller, drawn } = scrolling(conversation(40, 'decay'));
  expect(drawn()).toEqual(numbers(40 - FIRST_TURNS + 1, 40));
  // The reader is two turns above the end.
  scroller.scrollTop = (FIRST_TURNS - 2) * TURN_PX - 300;
  await waitFor(() => expect(drawn()).toEqual(numbers(1, 40)), ALL_DRAWN);
  expect(scroller.scrollTop).toBe((40 - 2) * TURN_PX - 300);
  expect(scroller.textContent).toContain('decay question 1');
});

it('starts another conversation on its last turns, and a new turn adds to the end', async () => {
  const { view, drawn } = scrolling(conversation(40, 'decay'));
  await waitFor(() => expect(drawn()).toEqual(numbers(1, 40)), ALL_DRAWN);

  const other = conversation(30, 'calibration');
  view.rerender(inScroller(other));
  expect(drawn()).toEqual(numbers(30 - FIRST_TURNS + 1, 30));
  await waitFor(() => expect(drawn()).toEqual(numbers(1, 30)), ALL_DRAWN);

  view.rerender(inScroller([...other, { kind: 'user', text: 'one more' }]));
  expect(drawn()).toEqual(numbers(1, 31));
});

it('ends a task of drawing earlier turns once its time is spent, however long the turns take', async () => {
  // The turns just above the first screen draw in a millisecond; the earlier ones take 20 each.
  const cost = (turn: number) => (turn > 20 ? 1 : 20);
  const { scroller, drawn } = scrolling(conversation(40, 'decay'));
  // The page's clock moves only as turns are drawn, and never back; the drawn turns run from the
  // first one in the thread to the last.
  const opened = performance.now();
  const thread = scroller.firstElementChild!;
  const spent = (first: number) => numbers(first, 40).reduce((sum, turn) => sum + cost(turn), 0);
  vi.spyOn(performance, 'now').mockImplementation(
    () => opened + spent(Number(thread.querySelector<HTMLElement>('[data-turn]')!.dataset.turn)),
  );
  // The records of one task arrive together, once it has ended.
  const tasks: number[][] = [];
  const observer = new MutationObserver((records) =>
    tasks.push(
      records.flatMap((record) =>
        [...record.addedNodes]
          .filter((node): node is HTMLElement => node instanceof HTMLElement)
          // A turn comes alone into its group, or with the group it begins.
          .flatMap((node) => (node.dataset.turn ? [node] : [...node.children]))
          .map((node) => Number((node as HTMLElement).dataset.turn)),
      ),
    ),
  );
  observer.observe(thread, { childList: true, subtree: true });
  try {
    await waitFor(() => expect(drawn()).toEqual(numbers(1, 40)), ALL_DRAWN);
  } finally {
    observer.disconnect();
    vi.restoreAllMocks();
  }
  const slowPerTask = tasks.map((added) => added.filter((turn) => cost(turn) > 1).length);
  expect(Math.max(...slowPerTask)).toBe(1);
});

it('draws an earlier turn only once it is prepared, which may take tasks of its own', async () => {
  const TURNS = 20;
  const STEPS = 3;
  // Each call to prepare: the turn asked for, and the first turn drawn at the time.
  const calls: [number, number][] = [];
  let from = TURNS;
  const prepare = (index: number) => {
    calls.push([index, from]);
    return calls.filter(([asked]) => asked === index).length === STEPS;
  };
  const root = { current: null };
  const { result } = renderHook(() => (from = useDrawnFrom('thread', TURNS, root, prepare)));
  expect(result.current).toBe(TURNS - FIRST_TURNS);
  await waitFor(() => expect(result.current).toBe(0), ALL_DRAWN);
  // Every turn above the first screen took its steps, each while it was not drawn yet.
  const earlier = numbers(0, TURNS - FIRST_TURNS - 1).reverse();
  expect(calls.map(([asked]) => asked)).toEqual(
    earlier.flatMap((index) => Array<number>(STEPS).fill(index)),
  );
  expect(calls.every(([asked, drawnFrom]) => drawnFrom === asked + 1)).toBe(true);
});
