import { useEffect, useLayoutEffect, useRef, useState } from 'react';

/** The value, changing at most once per `ms`; the latest value always arrives in the end. */
export function useThrottled<T>(value: T, ms: number): T {
  const [shown, setShown] = useState(value);
  const last = useRef(0);
  // Measured from when a value reached the page, not from when it was asked for: a busy page
  // can commit a change late, and the next one must still wait its full time.
  useLayoutEffect(() => {
    last.current = performance.now();
  }, [shown]);
  useEffect(() => {
    if (Object.is(value, shown)) return;
    const wait = last.current + ms - performance.now();
    const apply = () => setShown(value);
    if (wait <= 0) {
      const frame = requestAnimationFrame(apply);
      return () => cancelAnimationFrame(frame);
    }
    const timer = setTimeout(apply, wait);
    return () => clearTimeout(timer);
  }, [value, shown, ms]);
  return shown;
}

/** The current time, ticking every `periodMs` (a second unless told) while `active`. */
export function useNow(active: boolean, periodMs = 1000): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setNow(Date.now()), periodMs);
    return () => clearInterval(timer);
  }, [active, periodMs]);
  return now;
}
