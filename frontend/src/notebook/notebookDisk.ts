// The notebook's file as the session keeps it: what was last read or written, and saving shortly
// after each change of the cells.
import type { StoreApi } from 'zustand/vanilla';
import { notebookLanguage, parseNotebook, serializeNotebook, type NotebookCell } from './format';
import { errorText, type NotebookIo, type NotebookState } from './sessionTypes';

export const SAVE_DELAY_MS = 500;

export function createNotebookDisk(store: StoreApi<NotebookState>, io: NotebookIo) {
  const get = store.getState;
  const set = store.setState;
  let lastDisk: string | null = null;
  let document: Record<string, unknown> = {};
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let writing = false;

  const take = (text: string) => {
    const parsed = parseNotebook(text);
    lastDisk = text;
    document = parsed.document;
    set({
      status: 'loaded',
      error: null,
      language: notebookLanguage(text),
      cells: parsed.cells,
      saved: true,
      saveError: null,
    });
  };

  const save = async () => {
    saveTimer = null;
    if (writing || get().saved || get().status !== 'loaded') return;
    const cells = get().cells;
    const text = serializeNotebook(cells, document);
    writing = true;
    try {
      await io.write(text);
      lastDisk = text;
      // Cells changed during the write are not on disk: they stay unsaved and are written next.
      if (get().cells === cells) set({ saved: true, saveError: null });
      else scheduleSave();
    } catch (error) {
      set({ saveError: errorText(error) });
      io.saveFailed(errorText(error));
    } finally {
      writing = false;
    }
  };

  const scheduleSave = () => {
    if (saveTimer) clearTimeout(saveTimer);
    saveTimer = setTimeout(() => void save(), SAVE_DELAY_MS);
  };

  const changeCells = (cells: NotebookCell[]) => {
    set({ cells, saved: false });
    scheduleSave();
  };

  return {
    take,
    lastDisk: () => lastDisk,
    save,
    changeCells,
    /** Unsaved cells that no pending save will write: the last save failed. */
    wouldLoseText: () => !get().saved && saveTimer === null && !writing,
    /** Writes a save still waiting for its delay now. */
    flush: () => {
      if (!saveTimer) return;
      clearTimeout(saveTimer);
      void save();
    },
  };
}
