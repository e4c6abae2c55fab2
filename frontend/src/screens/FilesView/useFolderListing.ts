import { useEffect, useState } from 'react';
import { errorText } from '../../bridge/channel';
import { listDir, onWorkspaceFileWritten } from '../../bridge/commands';
import {
  cleanLocation,
  rememberedLocation,
  rememberLocation,
  type FolderEntry,
} from '../../core/filesBrowsing';

function asEntries(listed: unknown[]): FolderEntry[] {
  return listed.filter(
    (item): item is FolderEntry =>
      item !== null &&
      typeof item === 'object' &&
      typeof (item as FolderEntry).path === 'string' &&
      typeof (item as FolderEntry).name === 'string',
  );
}

/** The listed folder of one view, remembered across reloads; a folder that fails goes to the top. */
export function useFolderListing(view: string, root: string, dir?: string | null) {
  const [folder, setFolder] = useState(() => rememberedLocation(view));
  const key = JSON.stringify([folder, root, dir ?? null]);
  const [listing, setListing] = useState<{
    key: string;
    entries: FolderEntry[];
    error: string | null;
  } | null>(null);
  // A save changes a listed file's size and time: the folder is listed again, the old list
  // standing until the new one comes.
  const [writes, setWrites] = useState(0);
  useEffect(() => onWorkspaceFileWritten(() => setWrites((count) => count + 1)), []);

  useEffect(() => {
    let current = true;
    listDir(folder, root, dir)
      .then((listed) => {
        if (current) setListing({ key, entries: asEntries(listed), error: null });
      })
      .catch((failure: unknown) => {
        if (!current) return;
        if (folder !== '') {
          rememberLocation(view, '');
          setFolder('');
          return;
        }
        setListing({ key, entries: [], error: errorText(failure) });
      });
    return () => {
      current = false;
    };
  }, [key, folder, root, dir, view, writes]);

  const loading = listing?.key !== key;
  const entries = loading ? [] : listing.entries;
  const error = loading ? null : listing.error;
  const go = (next: string) => {
    const clean = cleanLocation(next);
    rememberLocation(view, clean);
    setFolder(clean);
  };
  return { folder, entries, loading, error, go };
}
