// The hole the tour cuts around its current target, measured again while the screen below moves.
import { useEffect, useState } from 'react';
import { holeAround, type Box } from '../../core/tourPlacement';
import { findTarget, sameBox, visibleBox } from './tourTargets';

const MEASURE_MS = 300;

export function useTargetHole(current: { target: string; scroll: boolean } | undefined) {
  // undefined: not measured yet; null: measured and not visible.
  const [hole, setHole] = useState<Box | null | undefined>(current ? undefined : null);
  const [windowSize, setWindowSize] = useState({
    width: window.innerWidth,
    height: window.innerHeight,
  });

  useEffect(() => {
    if (!current) return;
    let last: Box | null | undefined;
    const measure = () => {
      const size = { width: window.innerWidth, height: window.innerHeight };
      setWindowSize((was) => (was.width === size.width && was.height === size.height ? was : size));
      const target = findTarget(current.target);
      const box = target ? visibleBox(target) : null;
      const next = box ? holeAround(box, size) : null;
      if (last !== undefined && sameBox(last, next)) return;
      last = next;
      setHole(next);
    };
    if (current.scroll)
      findTarget(current.target)?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    measure();
    const timer = setInterval(measure, MEASURE_MS);
    window.addEventListener('resize', measure);
    return () => {
      clearInterval(timer);
      window.removeEventListener('resize', measure);
    };
  }, [current]);
  return { hole, windowSize };
}
