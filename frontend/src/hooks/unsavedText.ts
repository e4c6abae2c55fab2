// Editors holding text that closing their pane would lose, by the pane that shows them, so that
// closing the pane or its screen can ask first.
import { createContext, useContext, useEffect, useRef } from 'react';

const checks = new Map<string, Set<() => boolean>>();

/** The layout pane a component is drawn in; null outside the screens' panes. */
export const PaneIdContext = createContext<string | null>(null);

export function paneLosesText(paneId: string): boolean {
  return [...(checks.get(paneId) ?? [])].some((losesText) => losesText());
}

/** Registers the editor's check with the pane it is drawn in, for as long as it is shown. */
export function useUnsavedTextCheck(losesText: () => boolean): void {
  const paneId = useContext(PaneIdContext);
  const latest = useRef(losesText);
  useEffect(() => {
    latest.current = losesText;
  });
  useEffect(() => {
    if (paneId === null) return;
    const check = () => latest.current();
    const set = checks.get(paneId) ?? new Set();
    set.add(check);
    checks.set(paneId, set);
    return () => {
      set.delete(check);
      if (set.size === 0) checks.delete(paneId);
    };
  }, [paneId]);
}
