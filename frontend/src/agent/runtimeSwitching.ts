// Marks the store as switching for the length of a change to the runtime.
import type { ConnectionFields } from './connectionTypes';

export type Switching = <T>(work: () => Promise<T>) => Promise<T>;

export function createSwitching(set: (fields: Partial<ConnectionFields>) => void): Switching {
  return async (work) => {
    set({ switching: true });
    try {
      return await work();
    } finally {
      set({ switching: false });
    }
  };
}
