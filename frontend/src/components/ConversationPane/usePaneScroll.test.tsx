import { act, renderHook } from '@testing-library/react';
import { expect, it } from 'vitest';
import type { ViewBlock } from '../Conversation/threadModel';
import { usePaneScroll } from './usePaneScroll';

const CONTENT_PX = 5000;
const history = (): ViewBlock[] => [{ kind: 'user', text: 'Fit the decay curve.' }];

it('follows the history loaded into a conversation emptied while scrolled to its top', () => {
  const element = document.createElement('div');
  Object.defineProperty(element, 'scrollHeight', { get: () => CONTENT_PX });
  Object.defineProperty(element, 'clientHeight', { get: () => 500 });
  const { result, rerender } = renderHook(({ blocks }) => usePaneScroll('s1', blocks, null), {
    initialProps: { blocks: history() },
  });
  act(() => result.current.attach(element));
  rerender({ blocks: history() });
  expect(element.scrollTop).toBe(CONTENT_PX);

  // The reader scrolls to the top; emptied there, the view has nowhere to scroll.
  element.scrollTop = 0;
  act(() => result.current.onScroll());
  rerender({ blocks: [] });
  expect(element.scrollTop).toBe(0);

  rerender({ blocks: history() });
  expect(element.scrollTop).toBe(CONTENT_PX);
});
