// @vitest-environment jsdom
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import * as coding from './coding';
import CodingViewer from './CodingViewer';

vi.mock('./coding', async (original) => {
  const actual = await original<typeof coding>();
  return {
    ...actual,
    segmentsBySource: vi.fn(actual.segmentsBySource),
    codeColour: vi.fn(actual.codeColour),
  };
});

const file = JSON.stringify({
  sources: [{ id: 's1', text: 'We never trusted the clinic fees at all.' }],
  codes: [{ name: 'trust' }, { name: 'cost' }],
  annotations: [
    { source: 's1', code: 'trust', start: 0, end: 16 },
    { source: 's1', code: 'cost', start: 28, end: 32 },
  ],
});

describe('CodingViewer', () => {
  it('cuts the segments once per file, not again as the pointer moves over them', () => {
    render(
      <TooltipProvider>
        <CodingViewer filename="talk.qcode" text={file} />
      </TooltipProvider>,
    );
    const cut = vi.mocked(coding.segmentsBySource);
    expect(cut).toHaveBeenCalledTimes(1);
    const highlight = screen.getByText('fees');
    for (let move = 0; move < 3; move += 1) {
      fireEvent.pointerEnter(highlight);
      fireEvent.pointerLeave(highlight);
    }
    fireEvent.pointerEnter(highlight);
    expect(screen.getByText('“fees” → cost')).toBeTruthy();
    expect(cut).toHaveBeenCalledTimes(1);
  });

  it('draws every highlight of a transcript too long to draw in one go', async () => {
    const sentence = 'The rent took most of what I earned. ';
    const count = 4000;
    const long = JSON.stringify({
      sources: [{ id: 's1', text: sentence.repeat(count) }],
      codes: [{ name: 'cost' }],
      annotations: Array.from({ length: count }, (_, i) => ({
        source: 's1',
        code: 'cost',
        start: i * sentence.length,
        end: i * sentence.length + 8,
      })),
    });
    const colour = vi.mocked(coding.codeColour);
    colour.mockClear();
    const { container } = render(
      <TooltipProvider>
        <CodingViewer filename="long.qcode" text={long} />
      </TooltipProvider>,
    );
    await waitFor(
      () => expect(container.querySelectorAll('.coding-viewer__span')).toHaveLength(count),
      { timeout: 120_000 },
    );
    expect(container.querySelector('.coding-viewer__text')!.textContent).toBe(
      sentence.repeat(count),
    );
    // Each step draws its own highlights only, not again those of the steps before it.
    expect(colour.mock.calls.length).toBeLessThan(count * 1.5);
  });
});
