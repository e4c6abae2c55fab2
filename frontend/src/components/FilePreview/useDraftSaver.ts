import { useEffect, useState, useSyncExternalStore } from 'react';
import { recordProvenance, writeWorkspaceFile } from '../../bridge/commands';
import { DraftSaver } from '../../core/draftSaver';
import { useUnsavedTextCheck } from '../../hooks/unsavedText';
import { readFileText, type LoadRequest } from './loadFile';

/** One draft saver per previewed file; a new file drops the old draft. */
export function useDraftSaver(request: LoadRequest, autosave: boolean, fileKey: string) {
  const [saver, setSaver] = useState(() => makeSaver(request, autosave));
  const [key, setKey] = useState(fileKey);
  if (key !== fileKey) {
    setKey(fileKey);
    setSaver(makeSaver(request, autosave));
  }
  // Disposing writes a change still waiting for its autosave, also when the window goes.
  useEffect(() => {
    const flush = () => saver.dispose();
    window.addEventListener('pagehide', flush);
    return () => {
      window.removeEventListener('pagehide', flush);
      saver.dispose();
    };
  }, [saver]);
  useUnsavedTextCheck(() => saver.wouldLoseText());
  const state = useSyncExternalStore(saver.subscribe, saver.getState);
  return { saver, state };
}

function makeSaver(request: LoadRequest, autosave: boolean): DraftSaver {
  const { path, root } = request;
  return new DraftSaver(
    {
      write: async (text) => {
        await writeWorkspaceFile(path, text, root);
      },
      record: (text) =>
        recordProvenance({ path, tool: 'manual-edit', content: text, log: 'manual-edit' }),
      read: () => readFileText(request),
    },
    autosave,
  );
}
