// A ready status stays on screen for a moment while the client reconnects, so a short drop does
// not flash "connecting".
import { HOLD_MS, type ConnectionFields } from './connectionTypes';

export interface StatusHold {
  start: () => void;
  stop: () => void;
}

export function createStatusHold(set: (fields: Partial<ConnectionFields>) => void): StatusHold {
  let holdTimer: ReturnType<typeof setTimeout> | null = null;
  return {
    start(): void {
      if (holdTimer !== null) return;
      holdTimer = setTimeout(() => {
        holdTimer = null;
        set({ status: 'connecting' });
      }, HOLD_MS);
    },
    stop(): void {
      if (holdTimer !== null) clearTimeout(holdTimer);
      holdTimer = null;
    },
  };
}
