// The notebook's session and what the editor keeps around it: the interpreter and JupyterLab
// found, the selected cell, and the keys of command mode.
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { TFunction } from 'i18next';
import { useStore } from 'zustand';
import {
  jupyterStatus,
  kernelExecute,
  kernelReset,
  pythonInterpreter,
} from '../../bridge/commands';
import { editorSaveSteps } from '../../agent/editorSave';
import { runMode } from '../../bridge/runMode';
import type { KernelReply, NotebookCell } from '../../notebook/format';
import { createNotebookSession } from '../../notebook/session';
import { useUnsavedTextCheck } from '../../hooks/unsavedText';
import { conversationFolder, readNotebookText, type NotebookRoot } from '../../notebook/source';
import { useSessionStore } from '../../stores/session';
import { toast } from '../../stores/notebookToast';

export interface Interpreter {
  resolved?: string;
  source?: string;
  error?: string;
}

export interface CellSelection {
  index: number;
  mode: 'edit' | 'command';
}

function sessionFor(path: string, root: NotebookRoot, t: TFunction<'session'>) {
  return createNotebookSession(
    {
      read: () => readNotebookText(path, root, conversationFolder(useSessionStore.getState())),
      ...editorSaveSteps(path, root),
      execute: async (code, language) => {
        if (!runMode.desktopApp) return null;
        return (await kernelExecute(code, language, path, root)) as KernelReply | null;
      },
      reset: (language) => kernelReset(language, path, root),
      saveFailed: (error) => toast('error', t('notebook.saveFailed', { error })),
    },
    {
      readFailed: t('notebook.readFailed'),
      interrupted: t('notebook.interrupted'),
      needsDesktop: t('notebook.needsDesktop'),
      kernelError: (error) => t('notebook.kernelError', { error }),
    },
  );
}

export function useNotebookEditor(path: string, root: NotebookRoot) {
  const { t } = useTranslation('session');
  const session = useMemo(
    () => sessionFor(path, root, t),
    // A change of interface language needs no new session.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [path, root],
  );
  const state = useStore(session.store);
  const [interpreter, setInterpreter] = useState<Interpreter | null>(null);
  const [jupyter, setJupyter] = useState(false);
  const [selected, setSelected] = useState<CellSelection | null>(null);
  const [focusRequest, setFocusRequest] = useState({ index: 0, serial: 0 });

  useEffect(() => {
    void session.load();
    session.watch();
    return () => session.dispose();
  }, [session]);
  useUnsavedTextCheck(() => session.wouldLoseText());

  useEffect(() => {
    if (state.status !== 'loaded' || state.language !== 'python' || interpreter) return;
    void pythonInterpreter().then((answer) => setInterpreter((answer as Interpreter) ?? {}));
  }, [state.status, state.language, interpreter]);

  useEffect(() => {
    if (!runMode.desktopApp) return;
    void jupyterStatus()
      .then((answer) => setJupyter((answer as { installed?: unknown } | null)?.installed === true))
      .catch(() => undefined);
  }, []);

  const cells = state.cells;
  const position = (index: number) => cells.findIndex((cell) => cell.index === index);
  const editCell = (index: number) => {
    setSelected({ index, mode: 'edit' });
    setFocusRequest((request) => ({ index, serial: request.serial + 1 }));
  };
  const commandKeys = (cell: NotebookCell) => (event: React.KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const at = position(cell.index);
    const select = (next: NotebookCell | undefined) => {
      if (!next) return;
      setSelected({ index: next.index, mode: 'command' });
      document.getElementById(`notebook-cell-${path}-${next.index}`)?.focus();
    };
    switch (event.key) {
      case 'Enter':
        editCell(cell.index);
        break;
      case 'a':
        select({ index: session.insert(at) } as NotebookCell);
        break;
      case 'b':
        select({ index: session.insert(at + 1) } as NotebookCell);
        break;
      case 'ArrowUp':
      case 'k':
        select(cells[at - 1]);
        break;
      case 'ArrowDown':
      case 'j':
        select(cells[at + 1]);
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  return {
    session,
    state,
    interpreter,
    jupyter,
    selected,
    setSelected,
    focusRequest,
    editCell,
    commandKeys,
  };
}
