// The guided tour: a welcome card and six steps, shown once by itself.
import { create } from 'zustand';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../core/storageKeys';

export const TOUR_STEPS = 6;

interface TourState {
  open: boolean;
  step: number;
  start: () => void;
  next: () => void;
  previous: () => void;
  close: () => void;
}

export const tourDone = () => readKey(pageStorage(), STORAGE_KEYS.onboardingTour) === '1';

export const useTourStore = create<TourState>()((set, get) => {
  const close = () => {
    writeKey(pageStorage(), STORAGE_KEYS.onboardingTour, '1');
    set({ open: false, step: 0 });
  };
  return {
    open: false,
    step: 0,
    start: () => set({ open: true, step: 0 }),
    next: () => {
      if (get().step >= TOUR_STEPS) close();
      else set({ step: get().step + 1 });
    },
    previous: () => set({ step: Math.max(0, get().step - 1) }),
    close,
  };
});
