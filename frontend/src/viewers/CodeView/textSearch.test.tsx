import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, expect, it, vi } from 'vitest';
import { stubFindLayout } from '../../testing/findLayout';
import { setupI18n } from '../../testing/i18n';
import { CodeView } from './CodeView';
import { SLICE_CHARS, searchSlice, type TextHit } from './textSearch';

const LINES = 60_000;
const NEEDLE_LINE = 52_344;
// Reads as a sequencer writes them: four lines each, one odd name far down.
const fastq = Array.from({ length: LINES / 4 }, (_, read) =>
  [
    `@${read * 4 === NEEDLE_LINE ? 'needle' : 'read'}:${read}`,
    'ACGTTGCAACGTTGCAACGTTGCAACGTTGCA',
    '+',
    'IIIIIIIIIIIIIIIIIIIIIIIIIIIIIIII',
  ].join('\n'),
).join('\n');

let outer: HTMLDivElement;

beforeAll(() => {
  setupI18n('en');
  stubFindLayout();
  // Laid out as an engine would: the scroller shows 600 px and the text moves up as it scrolls.
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (
    this: HTMLElement,
  ) {
    if (this.classList.contains('code-view'))
      return new DOMRect(0, -outer.scrollTop, 800, LINES * 20);
    return new DOMRect(0, 0, 800, 600);
  });
});
afterAll(() => {
  vi.restoreAllMocks();
});
afterEach(cleanup);

it('finds, counts and scrolls to a hit far below the lines in the page', async () => {
  outer = document.createElement('div');
  outer.style.overflowY = 'auto';
  Object.defineProperty(outer, 'clientHeight', { value: 600 });
  document.body.appendChild(outer);
  const { container } = render(<CodeView code={fastq} />, { container: outer });
  const view = container.querySelector<HTMLElement>('.code-view')!;
  expect(view.textContent).not.toContain('needle');

  fireEvent.keyDown(view, { key: 'f', ctrlKey: true });
  fireEvent.change(screen.getByRole('textbox', { name: 'Find in file' }), {
    target: { value: 'NEEDLE' },
  });
  await waitFor(() => expect(screen.getByText('1/1')).toBeDefined());
  // The line stands in the middle of the view.
  expect(outer.scrollTop).toBe(12 + NEEDLE_LINE * 20 - (600 - 20) / 2);

  await act(async () => {
    fireEvent.scroll(outer);
    await new Promise((resolve) => requestAnimationFrame(resolve));
  });
  expect(view.textContent).toContain('@needle:');
  expect(view.querySelectorAll('.vyd-find-hit-current')).toHaveLength(1);
  outer.remove();
});

it('counts every hit of a text many slices long, none twice', () => {
  expect(fastq.length).toBeGreaterThan(4 * SLICE_CHARS);
  const hits: TextHit[] = [];
  for (let at = 0; at < fastq.length;) at = searchSlice(fastq, /ACGTTGCA/gi, at, hits);
  expect(hits).toHaveLength((LINES / 4) * 4);
  expect(new Set(hits.map((hit) => hit.from)).size).toBe(hits.length);
  expect(fastq.slice(hits.at(-1)!.from, hits.at(-1)!.to)).toBe('ACGTTGCA');
});
