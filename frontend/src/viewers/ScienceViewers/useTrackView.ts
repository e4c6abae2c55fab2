import { startTransition, useEffect, useRef, useState, type PointerEvent } from 'react';
import { contigBounds, initialView, panView, zoomView, type Contig, type View } from './genome';

const FALLBACK_WIDTH = 760;

/** The stretch of a contig a track shows, its measured width, and the drag, wheel and buttons that move it. */
export function useTrackView(contig: Contig) {
  const bounds = contigBounds(contig);
  const [view, setView] = useState<View>(() => initialView(contig));
  // Unknown until the track is measured: the features are drawn once, at the width they fill.
  const [measured, setMeasured] = useState<number | null>(null);
  const width = measured ?? FALLBACK_WIDTH;
  const track = useRef<HTMLDivElement>(null);
  const drag = useRef<number | null>(null);
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    const element = track.current;
    if (!element) return;
    // A transition, so that drawing thousands of features yields to input between them.
    const measure = () => {
      const fill = element.clientWidth;
      startTransition(() => setMeasured((known) => (fill > 0 ? fill : (known ?? FALLBACK_WIDTH))));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    // The wheel zooms the track, so the page must not scroll under it.
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const box = element.getBoundingClientRect();
      const factor = event.deltaY > 0 ? 1.2 : 0.83;
      setView((current) =>
        zoomView(
          current,
          factor,
          event.clientX - box.left,
          element.clientWidth || FALLBACK_WIDTH,
          bounds,
        ),
      );
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    return () => {
      observer.disconnect();
      element.removeEventListener('wheel', onWheel);
    };
    // The bounds follow from the contig, which keys the track.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const zoomAtMiddle = (factor: number) =>
    setView((current) => zoomView(current, factor, width / 2, width, bounds));
  const reset = () => setView(bounds);

  const endDrag = () => {
    drag.current = null;
    setDragging(false);
  };
  const pointer = {
    onPointerDown: (event: PointerEvent<HTMLDivElement>) => {
      drag.current = event.clientX;
      setDragging(true);
      event.currentTarget.setPointerCapture(event.pointerId);
    },
    onPointerMove: (event: PointerEvent<HTMLDivElement>) => {
      if (drag.current === null) return;
      const dx = event.clientX - drag.current;
      drag.current = event.clientX;
      setView((current) => panView(current, dx, width, bounds));
    },
    onPointerUp: endDrag,
    onPointerCancel: endDrag,
  };

  return { track, view, measured, width, dragging, pointer, zoomAtMiddle, reset };
}
