// Where each conversation was scrolled to (its distance from the end), by "chat:" and its key,
// for the life of the page.
const positions = new Map<string, number>();

export const scrollPositions = {
  get: (key: string) => positions.get(key),
  set: (key: string, top: number) => void positions.set(key, top),
  /** A draft that became a session keeps the place its reader was at. */
  carry: (from: string, to: string) => {
    const top = positions.get(from);
    if (top === undefined) return;
    positions.delete(from);
    positions.set(to, top);
  },
};
