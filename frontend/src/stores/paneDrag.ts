// What is being dragged onto panes right now, for the ghost card and the drop outlines.
import { create } from 'zustand';
import type { DropAt, DropSource } from '../core/paneDrop';

export interface ActiveDrag {
  source: DropSource;
  title: string;
  x: number;
  y: number;
  target: DropAt | null;
}

interface PaneDragState {
  active: ActiveDrag | null;
  begin: (drag: ActiveDrag) => void;
  update: (change: Partial<Pick<ActiveDrag, 'x' | 'y' | 'target'>>) => void;
  clear: () => void;
}

export const usePaneDragStore = create<PaneDragState>()((set, get) => ({
  active: null,
  begin: (active) => set({ active }),
  update: (change) => {
    const active = get().active;
    if (active) set({ active: { ...active, ...change } });
  },
  clear: () => set({ active: null }),
}));
