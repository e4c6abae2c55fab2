// One pointer-drag helper for every resize handle: the sidebar, the inspector and the dividers.
import {
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
  type PointerEvent as ReactPointerEvent,
} from 'react';

export const COLLAPSE = 'collapse';

export interface ResizeDragOptions {
  value: number;
  /** The value for a pointer position, given the handle's rectangle at the press, or COLLAPSE. */
  compute: (pointer: { x: number; y: number }, handle: DOMRect) => number | typeof COLLAPSE;
  onLive?: (value: number) => void;
  onCommit: (value: number) => void;
  onCollapse?: () => void;
  onExpand?: () => void;
}

export function useResizeDrag(options: ResizeDragOptions) {
  const [dragValue, setDragValue] = useState<number | null>(null);
  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });

  const onPointerDown = useCallback((event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const handle = event.currentTarget;
    const rect = handle.getBoundingClientRect();
    handle.setPointerCapture(event.pointerId);
    let last = latest.current.value;
    let collapsed = false;
    let frame = 0;

    const move = (moveEvent: PointerEvent) => {
      const next = latest.current.compute({ x: moveEvent.clientX, y: moveEvent.clientY }, rect);
      if (next === COLLAPSE) {
        if (!collapsed) latest.current.onCollapse?.();
        collapsed = true;
        return;
      }
      if (collapsed) latest.current.onExpand?.();
      collapsed = false;
      last = next;
      if (latest.current.onLive) {
        latest.current.onLive(next);
      } else if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          setDragValue(last);
        });
      }
    };
    const end = () => {
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', end);
      handle.removeEventListener('pointercancel', end);
      if (frame) cancelAnimationFrame(frame);
      setDragValue(null);
      latest.current.onCommit(last);
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', end);
    handle.addEventListener('pointercancel', end);
  }, []);

  return { dragValue, dragging: dragValue !== null, onPointerDown };
}
