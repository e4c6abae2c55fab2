// One open notebook: reading, the disk watch, saving shortly after each change, and running
// cells one at a time in the notebook's kernel. The view only draws this state.
import { createStore } from 'zustand/vanilla';
import {
  isKernelLanguage,
  kernelReplyOutputs,
  notebookLanguage,
  parseNotebook,
  serializeNotebook,
  type KernelLanguage,
  type KernelReply,
  type NotebookCell,
} from './format';

export const POLL_MS = 2000;
export const SAVE_DELAY_MS = 500;

/** The texts a session writes into its state and into cell outputs, in the interface language. */
export interface NotebookTexts {
  readFailed: string;
  interrupted: string;
  needsDesktop: string;
  kernelError: (error: string) => string;
}

export const ENGLISH_TEXTS: NotebookTexts = {
  readFailed: 'could not read the notebook',
  interrupted: 'Interrupted — the kernel was restarted; variables were reset.',
  needsDesktop: 'The local kernel needs the desktop app.',
  kernelError: (error) => `kernel error: ${error}`,
};

/** The back end as a notebook uses it. */
export interface NotebookIo {
  /** The file's text, or null when it cannot be read as text. */
  read(): Promise<string | null>;
  write(text: string): Promise<unknown>;
  /** Null outside the desktop. */
  execute(code: string, language: KernelLanguage): Promise<KernelReply | null>;
  reset(language: KernelLanguage): Promise<unknown>;
  saveFailed(error: string): void;
}

export interface NotebookState {
  status: 'loading' | 'error' | 'loaded';
  error: string | null;
  language: KernelLanguage;
  cells: NotebookCell[];
  saved: boolean;
  /** Why the last save failed; the cells stay unsaved until a save succeeds. */
  saveError: string | null;
  running: number | null;
}

const errorText = (error: unknown) =>
  error instanceof Error ? error.message : typeof error === 'string' ? error : String(error);

export function createNotebookSession(io: NotebookIo, texts: NotebookTexts = ENGLISH_TEXTS) {
  const store = createStore<NotebookState>()(() => ({
    status: 'loading',
    error: null,
    language: 'python',
    cells: [],
    saved: true,
    saveError: null,
    running: null,
  }));
  let lastDisk: string | null = null;
  let document: Record<string, unknown> = {};
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let pollTimer: ReturnType<typeof setInterval> | null = null;
  let stopRequested = false;
  const get = store.getState;
  const set = store.setState;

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

  let writing = false;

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

  const updateCell = (index: number, change: Partial<NotebookCell>) =>
    changeCells(get().cells.map((cell) => (cell.index === index ? { ...cell, ...change } : cell)));

  const nextIndex = () => Math.max(0, ...get().cells.map((cell) => cell.index)) + 1;

  return {
    store,

    async load() {
      try {
        const text = await io.read();
        if (text === null) set({ status: 'error', error: texts.readFailed });
        else take(text);
      } catch (error) {
        set({ status: 'error', error: errorText(error) || texts.readFailed });
      }
    },

    /** Picks up changes made on disk (the agent's edits), never over unsaved ones. */
    async poll() {
      if (get().status !== 'loaded' || !get().saved) return;
      const text = await io.read().catch(() => null);
      if (text === null || text === lastDisk || !get().saved) return;
      try {
        take(text);
      } catch {
        // A half-written file: the next poll sees the whole one.
      }
    },

    watch() {
      pollTimer ??= setInterval(() => void this.poll(), POLL_MS);
    },

    /** Tries the failed save again, once its cause may be gone. */
    retrySave: () => save(),

    /** Unsaved cells that no pending save will write: the last save failed. */
    wouldLoseText: () => !get().saved && saveTimer === null && !writing,

    dispose() {
      if (pollTimer) clearInterval(pollTimer);
      pollTimer = null;
      if (saveTimer) {
        clearTimeout(saveTimer);
        void save();
      }
    },

    edit: (index: number, code: string) => updateCell(index, { code }),

    /** A new empty kernel cell at a position (0 = first); answers its index. */
    insert(position: number): number {
      const cell: NotebookCell = { index: nextIndex(), language: get().language, code: '' };
      const cells = [...get().cells];
      cells.splice(Math.max(0, Math.min(position, cells.length)), 0, cell);
      changeCells(cells);
      return cell.index;
    },

    remove(index: number) {
      changeCells(get().cells.filter((cell) => cell.index !== index));
    },

    async run(index: number) {
      const cell = get().cells.find((entry) => entry.index === index);
      if (!cell || get().running !== null) return;
      set({ running: index });
      stopRequested = false;
      updateCell(index, { output: undefined, error: undefined, image: undefined });
      const language = isKernelLanguage(cell.language) ? cell.language : get().language;
      let change: Partial<NotebookCell>;
      try {
        const reply = await io.execute(cell.code, language);
        if (reply) {
          const count = 1 + Math.max(0, ...get().cells.map((entry) => entry.count ?? 0));
          change = { output: undefined, ...kernelReplyOutputs(reply), count };
        } else change = { output: texts.needsDesktop, count: undefined };
      } catch (error) {
        change = {
          output: stopRequested ? texts.interrupted : texts.kernelError(errorText(error)),
        };
      }
      if (change.output === '') change.output = undefined;
      stopRequested = false;
      set({ running: null });
      updateCell(index, change);
    },

    stop() {
      if (get().running === null) return;
      stopRequested = true;
      void io.reset(get().language).catch(() => undefined);
      set({ running: null });
    },
  };
}

export type NotebookSession = ReturnType<typeof createNotebookSession>;
