import { useEffect, useState, useSyncExternalStore } from 'react';
import { editorSaveSteps } from '../../agent/editorSave';
import { DraftSaver, type DraftKeeper } from '../../core/draftSaver';
import { useUnsavedTextCheck } from '../../hooks/unsavedText';
import { readFileText, type LoadRequest } from './loadFile';

/** Unsaved text of editors that went away, by file, for the page's life; the oldest go first. */
const keptDrafts = new Map<string, string>();
const KEPT_DRAFTS = 20;

function keeperOf(fileKey: string): DraftKeeper {
  return {
    take: () => keptDrafts.get(fileKey) ?? null,
    keep: (draft) => {
      keptDrafts.delete(fileKey);
      keptDrafts.set(fileKey, draft);
      for (const oldest of keptDrafts.keys()) {
        if (keptDrafts.size <= KEPT_DRAFTS) break;
        keptDrafts.delete(oldest);
      }
    },
    drop: () => void keptDrafts.delete(fileKey),
  };
}

/** The savers of the editors on screen. */
const liveSavers = new Set<DraftSaver>();

// The window asks before it closes, and waits a bounded while for the answer.
if (typeof window !== 'undefined')
  Object.assign(window, {
    __tamsuFlushSaves: () => Promise.all([...liveSavers].map((saver) => saver.flush())),
  });

/** One draft saver per previewed file; another file's editor keeps this one's draft for later. */
export function useDraftSaver(request: LoadRequest, autosave: boolean, fileKey: string) {
  const [saver, setSaver] = useState(() => makeSaver(request, autosave, fileKey));
  const [key, setKey] = useState(fileKey);
  if (key !== fileKey) {
    setKey(fileKey);
    setSaver(makeSaver(request, autosave, fileKey));
  }
  // Disposing writes a change still waiting for its autosave, also when the window goes.
  useEffect(() => {
    const flush = () => saver.dispose();
    liveSavers.add(saver);
    window.addEventListener('pagehide', flush);
    return () => {
      liveSavers.delete(saver);
      window.removeEventListener('pagehide', flush);
      saver.dispose();
    };
  }, [saver]);
  useUnsavedTextCheck(() => saver.wouldLoseText());
  const state = useSyncExternalStore(saver.subscribe, saver.getState);
  return { saver, state };
}

function makeSaver(request: LoadRequest, autosave: boolean, fileKey: string): DraftSaver {
  const { path, root } = request;
  return new DraftSaver(
    {
      ...editorSaveSteps(path, root),
      read: () => readFileText(request),
    },
    autosave,
    keeperOf(fileKey),
  );
}
