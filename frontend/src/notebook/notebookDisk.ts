// The notebook's file as the session keeps it: what was last read or written, saving shortly
// after each change of the cells, and a version of what was written once typing pauses and when
// the notebook closes: a version per save would copy the whole notebook, images too, twice a second.
import type { StoreApi } from 'zustand/vanilla';
import { notebookLanguage, parseNotebook, serializeNotebook, type NotebookCell } from './format';
import { errorText, type NotebookIo, type NotebookState } from './sessionTypes';

export const SAVE_DELAY_MS = 500;
export const VERSION_PAUSE_MS = 5000;

export function createNotebookDisk(store: StoreApi<NotebookState>, io: NotebookIo) {
  const get = store.getState;
  const set = store.setState;
  let lastDisk: string | null = null;
  let document: Record<string, unknown> = {};
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let writing = false;
  let versionTimer: ReturnType<typeof setTimeout> | null = null;
  let recorded: string | null = null;
  let closing = false;

  const recordVersion = async () => {
    if (versionTimer) clearTimeout(versionTimer);
    versionTimer = null;
    const text = lastDisk;
    if (text === null || text === recorded) return;
    const reason = await io.record(text).catch(errorText);
    if (reason === null) recorded = text;
    set({ versionError: reason });
  };

  const scheduleVersion = () => {
    if (closing) return void recordVersion();
    if (versionTimer) clearTimeout(versionTimer);
    versionTimer = setTimeout(() => void recordVersion(), VERSION_PAUSE_MS);
  };

  const take = (text: string) => {
    const parsed = parseNotebook(text);
    lastDisk = text;
    recorded ??= text;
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
      scheduleVersion();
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
    /** Records the last written text again, once the cause of its refusal may be gone. */
    retryVersion: recordVersion,
    /** Writes a save still waiting for its delay now, and records the version it waits for. */
    flush: () => {
      closing = true;
      if (saveTimer) {
        clearTimeout(saveTimer);
        void save();
      } else if (versionTimer) void recordVersion();
    },
  };
}
