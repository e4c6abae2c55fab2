import { useState } from 'react';
import type { HistoryTarget } from '../../core/filesBrowsing';

/** Whether the file's history is open, and offered at all. */
export function useHistoryToggle(
  fileKey: string,
  history: HistoryTarget | null | undefined,
  archived: boolean,
) {
  const historyKey = `${fileKey}:${JSON.stringify(history ?? null)}`;
  // Kept with the file it was opened for, so another file (or target) starts with it closed.
  const [historyFor, setHistoryFor] = useState<string | null>(null);
  const historyOpen = historyFor === historyKey;
  return {
    historyOpen,
    offersHistory: !archived && history !== null,
    toggleHistory: () => setHistoryFor(historyOpen ? null : historyKey),
  };
}
