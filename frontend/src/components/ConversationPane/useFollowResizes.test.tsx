import { render } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, expect, it, vi } from 'vitest';
import { useFollowResizes } from './useFollowResizes';

let resized: (() => void) | null = null;
class FakeResizeObserver {
  constructor(callback: () => void) {
    resized = callback;
  }
  observe() {}
  disconnect() {
    resized = null;
  }
}
vi.stubGlobal('ResizeObserver', FakeResizeObserver);
afterEach(() => (resized = null));

function View({ follow, empty = false }: { follow: boolean; empty?: boolean }) {
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const following = useRef(follow);
  useFollowResizes(scroller, following, empty);
  return (
    <div ref={setScroller} data-testid="scroller">
      <div>content</div>
    </div>
  );
}

function scroller(view: ReturnType<typeof render>) {
  const element = view.getByTestId('scroller');
  Object.defineProperty(element, 'scrollHeight', { value: 5000 });
  element.scrollTop = 1200;
  return element;
}

it('keeps a view that follows the end at the end when its content grows on its own', () => {
  const view = render(<View follow />);
  const element = scroller(view);
  resized!();
  expect(element.scrollTop).toBe(5000);
});

it('leaves a reader who scrolled away where they are', () => {
  const view = render(<View follow={false} />);
  const element = scroller(view);
  resized!();
  expect(element.scrollTop).toBe(1200);
});

it('leaves an empty conversation at its greeting, at the top', () => {
  const view = render(<View follow empty />);
  const element = scroller(view);
  element.scrollTop = 0;
  resized?.();
  expect(element.scrollTop).toBe(0);
});
