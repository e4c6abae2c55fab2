// Running the notebook's cells one at a time in its kernel, and stopping a run.
import type { StoreApi } from 'zustand/vanilla';
import { isKernelLanguage, kernelReplyOutputs, type NotebookCell } from './format';
import { errorText, type NotebookIo, type NotebookState, type NotebookTexts } from './sessionTypes';

export function createCellRuns(
  store: StoreApi<NotebookState>,
  io: NotebookIo,
  texts: NotebookTexts,
  updateCell: (index: number, change: Partial<NotebookCell>) => void,
) {
  const get = store.getState;
  const set = store.setState;
  let stopRequested = false;

  return {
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
        // A cell that ended its kernel (exit(), SystemExit, KeyboardInterrupt) failed: it is kept
        // as the cell's error, which Jupyter's tools read as one, not as printed text.
        change = stopRequested
          ? { output: texts.interrupted }
          : { output: undefined, error: texts.kernelError(errorText(error)) };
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
