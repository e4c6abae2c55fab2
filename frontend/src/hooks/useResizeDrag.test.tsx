import { cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import { COLLAPSE, useResizeDrag, type ResizeDragOptions } from './useResizeDrag';

function Handle(props: ResizeDragOptions) {
  const { onPointerDown, dragValue } = useResizeDrag(props);
  return (
    <div data-testid="handle" onPointerDown={onPointerDown}>
      {dragValue ?? props.value}
    </div>
  );
}

afterEach(cleanup);

function setup(overrides: Partial<ResizeDragOptions> = {}) {
  const calls = { onLive: vi.fn(), onCommit: vi.fn(), onCollapse: vi.fn(), onExpand: vi.fn() };
  const view = render(
    <Handle value={240} compute={({ x }) => (x < 100 ? COLLAPSE : x)} {...calls} {...overrides} />,
  );
  const handle = view.getByTestId('handle');
  handle.setPointerCapture = () => {};
  return { handle, ...calls };
}

it('moves give live values; collapse and expand are called once per change; release commits', () => {
  const { handle, onLive, onCommit, onCollapse, onExpand } = setup();
  fireEvent.pointerDown(handle, { button: 0, clientX: 240 });
  fireEvent.pointerMove(handle, { clientX: 260 });
  fireEvent.pointerMove(handle, { clientX: 50 });
  fireEvent.pointerMove(handle, { clientX: 40 });
  fireEvent.pointerMove(handle, { clientX: 300 });
  fireEvent.pointerUp(handle);
  expect(onLive.mock.calls).toEqual([[260], [300]]);
  expect(onCollapse).toHaveBeenCalledTimes(1);
  expect(onExpand).toHaveBeenCalledTimes(1);
  expect(onCommit).toHaveBeenCalledWith(300);
});

it('a press released without moving commits the value at the press; other buttons do nothing', () => {
  const { handle, onCommit } = setup();
  fireEvent.pointerDown(handle, { button: 2, clientX: 240 });
  fireEvent.pointerUp(handle);
  expect(onCommit).not.toHaveBeenCalled();
  fireEvent.pointerDown(handle, { button: 0, clientX: 240 });
  fireEvent.pointerCancel(handle);
  expect(onCommit).toHaveBeenCalledWith(240);
});
