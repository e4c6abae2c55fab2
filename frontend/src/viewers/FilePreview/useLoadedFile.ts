import { useEffect, useState } from 'react';
import { loadFile, type LoadedFile, type LoadRequest } from './loadFile';
import type { useDraftSaver } from './useDraftSaver';

const EMPTY: LoadedFile = {
  url: null,
  downloadUrl: null,
  text: null,
  bytes: null,
  notice: null,
  error: null,
};

/** The file's content for the load key, loaded once its workspace is the active one. */
export function useLoadedFile(
  request: LoadRequest,
  loadKey: string,
  waiting: boolean,
  saver: ReturnType<typeof useDraftSaver>['saver'],
) {
  const [result, setResult] = useState<{ key: string; loaded: LoadedFile } | null>(null);
  const loading = !waiting && result?.key !== loadKey;
  const loaded =
    result?.key === loadKey ? result.loaded : { ...EMPTY, text: request.content ?? null };
  useEffect(() => {
    if (waiting) return;
    let current = true;
    void loadFile(request).then((answer) => {
      if (!current) return;
      setResult({ key: loadKey, loaded: answer });
      if (answer.text !== null) saver.loaded(answer.text);
    });
    return () => {
      current = false;
    };
    // The request is rebuilt every render; the load key says what it is made of.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loadKey, waiting, saver]);
  return { loading, loaded };
}
