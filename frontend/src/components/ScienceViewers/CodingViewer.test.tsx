// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { TooltipProvider } from '../Tooltip/Tooltip';
import * as coding from './coding';
import CodingViewer from './CodingViewer';

vi.mock('./coding', async (original) => {
  const actual = await original<typeof coding>();
  return { ...actual, segmentsBySource: vi.fn(actual.segmentsBySource) };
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
});
