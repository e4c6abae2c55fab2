// Which conversations have a background review waiting or running, for the chip under the thread;
// the reviewer reports here and registers how a review is stopped.
import { create } from 'zustand';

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
