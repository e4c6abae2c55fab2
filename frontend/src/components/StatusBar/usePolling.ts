import { useEffect, useRef } from 'react';

/**
 * Runs `poll` at once, every `periodMs`, whenever the window gains focus and whenever `again`
 * changes, while the caller is shown. Answers that arrive after the caller went away are dropped
 * by `alive`.
 */
export function usePolling(
  poll: (alive: () => boolean) => void,
  periodMs: number,
  again?: unknown,
): void {
  const latest = useRef(poll);
  useEffect(() => {
    latest.current = poll;
  });
  useEffect(() => {
    let mounted = true;
    const alive = () => mounted;
    const run = () => latest.current(alive);
    run();
    const timer = setInterval(run, periodMs);
    window.addEventListener('focus', run);
    return () => {
      mounted = false;
      clearInterval(timer);
      window.removeEventListener('focus', run);
    };
  }, [periodMs, again]);
}
