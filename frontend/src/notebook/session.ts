// One open notebook: reading, the disk watch, saving shortly after each change, and running
// cells one at a time in the notebook's kernel. The view only draws this state.
import { createStore } from 'zustand/vanilla';
import { createCellRuns } from './cellRuns';
import type { NotebookCell } from './format';
import { createNotebookDisk } from './notebookDisk';
import {
  ENGLISH_TEXTS,
  errorText,
  type NotebookIo,
  type NotebookState,
  type NotebookTexts,
} from './sessionTypes';
import { clamp } from '../core/clamp';

export { SAVE_DELAY_MS, VERSION_PAUSE_MS } from './notebookDisk';
export { ENGLISH_TEXTS, type NotebookIo, type NotebookState } from './sessionTypes';

export const POLL_MS = 2000;

export function createNotebookSession(io: NotebookIo, texts: NotebookTexts = ENGLISH_TEXTS) {
  const store = createStore<NotebookState>()(() => ({
    status: 'loading',
    error: null,
    language: 'python',
    cells: [],
    saved: true,
    saveError: null,
    versionError: null,
    running: null,
  }));
  let pollTimer: ReturnType<typeof setInterval> | null = null;
  const get = store.getState;
  const set = store.setState;
  const disk = createNotebookDisk(store, io);
  const { changeCells } = disk;

  const updateCell = (index: number, change: Partial<NotebookCell>) =>
    changeCells(get().cells.map((cell) => (cell.index === index ? { ...cell, ...change } : cell)));

  const nextIndex = () => Math.max(0, ...get().cells.map((cell) => cell.index)) + 1;

  return {
    store,

    async load() {
      try {
        const text = await io.read();
        if (text === null) set({ status: 'error', error: texts.readFailed });
        else disk.take(text);
      } catch (error) {
        set({ status: 'error', error: errorText(error) || texts.readFailed });
      }
    },

    /** Picks up changes made on disk (the agent's edits), never over unsaved ones. */
    async poll() {
      if (get().status !== 'loaded' || !get().saved) return;
      const text = await io.read().catch(() => null);
      if (text === null || text === disk.lastDisk() || !get().saved) return;
      try {
        disk.take(text);
      } catch {
        // A half-written file: the next poll sees the whole one.
      }
    },

    watch() {
      pollTimer ??= setInterval(() => void this.poll(), POLL_MS);
    },

    /** Tries the failed save again, once its cause may be gone. */
    retrySave: () => disk.save(),

    /** Tries the refused version again. */
    retryVersion: () => disk.retryVersion(),

    wouldLoseText: disk.wouldLoseText,

    dispose() {
      if (pollTimer) clearInterval(pollTimer);
      pollTimer = null;
      disk.flush();
    },

    edit: (index: number, code: string) => updateCell(index, { code }),

    /** A new empty kernel cell at a position (0 = first); answers its index. */
    insert(position: number): number {
      const cell: NotebookCell = { index: nextIndex(), language: get().language, code: '' };
      const cells = [...get().cells];
      cells.splice(clamp(position, 0, cells.length), 0, cell);
      changeCells(cells);
      return cell.index;
    },

    remove(index: number) {
      changeCells(get().cells.filter((cell) => cell.index !== index));
    },

    ...createCellRuns(store, io, texts, updateCell),
  };
}

export type NotebookSession = ReturnType<typeof createNotebookSession>;
