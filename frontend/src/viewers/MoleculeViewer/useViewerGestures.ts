import { useEffect, useRef, useState, type PointerEvent, type RefObject } from 'react';
import type { Viewer } from './useMoleculeRender';

/** Degrees turned per pixel the pointer moves while dragging. */
const DEGREES_PER_PIXEL = 0.45;

/** The wheel zooms the structure and a drag turns it; the page does not scroll under it. */
export function useViewerGestures(
  area: RefObject<HTMLDivElement | null>,
  viewer: RefObject<Viewer | null>,
) {
  const drag = useRef<{ pointer: number; x: number; y: number } | null>(null);
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    const element = area.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      const shown = viewer.current;
      if (!shown) return;
      event.preventDefault();
      shown.zoom(event.deltaY > 0 ? 0.9 : 1.1);
      shown.render();
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => element.removeEventListener('wheel', onWheel);
    // The area and the viewer are refs of the component, the same for its life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const endDrag = () => {
    drag.current = null;
    setDragging(false);
  };
  const pointer = {
    onPointerDown: (event: PointerEvent<HTMLDivElement>) => {
      if (event.button !== 0) return;
      event.currentTarget.setPointerCapture(event.pointerId);
      drag.current = { pointer: event.pointerId, x: event.clientX, y: event.clientY };
      setDragging(true);
    },
    onPointerMove: (event: PointerEvent<HTMLDivElement>) => {
      const start = drag.current;
      const shownViewer = viewer.current;
      if (!start || start.pointer !== event.pointerId || !shownViewer) return;
      const dx = event.clientX - start.x;
      const dy = event.clientY - start.y;
      drag.current = { ...start, x: event.clientX, y: event.clientY };
      if (Math.abs(dx) > 0.1) shownViewer.rotate(dx * DEGREES_PER_PIXEL, 'y');
      if (Math.abs(dy) > 0.1) shownViewer.rotate(dy * DEGREES_PER_PIXEL, 'x');
      shownViewer.render();
    },
    onPointerUp: endDrag,
    onPointerCancel: endDrag,
  };
  return { dragging, pointer };
}
