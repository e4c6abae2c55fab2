// Which conversations have a background review waiting or running, for the chip under the thread;
// the reviewer reports here and registers how a review is stopped.
import { create } from 'zustand';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../core/storageKeys';

export type ReviewPhase = 'queued' | 'running';

interface BackgroundReviewState {
  reviews: Record<string, ReviewPhase>;
  setReviewPhase: (sessionId: string, phase: ReviewPhase | null) => void;
  /** Stops the session's review; the reviewer sets it when it starts. */
  cancelAutoReview: (sessionId: string) => void;
  setCanceller: (cancel: (sessionId: string) => void) => void;
}

export const useBackgroundReviewStore = create<BackgroundReviewState>()((set) => ({
  reviews: {},
  setReviewPhase: (sessionId, phase) =>
    set((state) => {
      const reviews = { ...state.reviews };
      if (phase) reviews[sessionId] = phase;
      else delete reviews[sessionId];
      return { reviews };
    }),
  cancelAutoReview: () => undefined,
  setCanceller: (cancel) => set({ cancelAutoReview: cancel }),
}));

export const autoReviewOn = () => readKey(pageStorage(), STORAGE_KEYS.autoReview) === '1';

/** Switching off stops every review that waits or runs. */
export function setAutoReview(on: boolean): void {
  if (on) {
    writeKey(pageStorage(), STORAGE_KEYS.autoReview, '1');
    return;
  }
  try {
    (pageStorage() as Storage | undefined)?.removeItem(STORAGE_KEYS.autoReview);
  } catch {
    // Storage refused: the switch stays as it was for this page.
  }
  const { reviews, cancelAutoReview } = useBackgroundReviewStore.getState();
  for (const sessionId of Object.keys(reviews)) cancelAutoReview(sessionId);
}
