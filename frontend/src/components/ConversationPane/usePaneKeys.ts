import { useEffect, type Dispatch, type SetStateAction } from 'react';

/** Escape stops the running turn of the focused pane; Ctrl or Cmd + F opens the find bar. */
export function usePaneKeys(
  focused: boolean,
  visible: boolean,
  running: boolean,
  interrupt: () => void,
  setFinding: Dispatch<SetStateAction<boolean>>,
) {
  useEffect(() => {
    if (!focused || !visible) return;
    const onKey = (event: KeyboardEvent) => {
      const target = event.target as HTMLElement | null;
      if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === 'f') {
        if (target?.closest('input, [contenteditable="true"], .cm-editor')) return;
        event.preventDefault();
        setFinding(true);
        return;
      }
      if (event.key !== 'Escape' || event.defaultPrevented || !running) return;
      if (document.querySelector('[role="dialog"]')) return;
      interrupt();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [focused, visible, running, interrupt, setFinding]);
}
