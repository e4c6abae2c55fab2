// Conversations kept on several of the user's machines through a folder that a cloud drive
// synchronises: each conversation is one exported file there, and each machine imports the files
// the others wrote. The back end runs the agent's own export and import.
import { isObject } from '../core/jsonShape';
import { STORAGE_KEYS, readKey, writeKey } from '../core/storageKeys';
import { createSyncPass } from './sessionSyncPass';
import {
  isNumber,
  type LocalConversation,
  type MirrorEntry,
  mirrorEntries,
  readSyncState,
  type SyncDeps,
  type SyncLast,
  type SyncResult,
} from './sessionSyncState';

export const SYNC_DELAY_MS = 4000;

export { readSyncState, type SyncBackend, type SyncResult } from './sessionSyncState';

export function createSessionSync(deps: SyncDeps) {
  const { storage, backend } = deps;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const syncFolder = () => readKey(storage, STORAGE_KEYS.syncDir) || null;

  function setSyncFolder(folder: string | null): void {
    if (folder) writeKey(storage, STORAGE_KEYS.syncDir, folder);
    else {
      try {
        (storage as Storage | undefined)?.removeItem(STORAGE_KEYS.syncDir);
      } catch {
        // Storage refused: sync stays as it was for this page.
      }
    }
  }

  function lastSync(): SyncLast | null {
    try {
      const parsed: unknown = JSON.parse(readKey(storage, STORAGE_KEYS.syncLast) ?? 'null');
      return isObject(parsed) && isNumber(parsed.at) ? (parsed as unknown as SyncLast) : null;
    } catch {
      return null;
    }
  }

  function storeLast(result: SyncResult): void {
    const last: SyncLast = {
      at: deps.now(),
      imported: result.imported,
      exported: result.exported,
      ...(result.keptBoth.length > 0 ? { keptBoth: result.keptBoth } : {}),
      ...(result.errors.length > 0 ? { error: result.errors[0] } : {}),
    };
    writeKey(storage, STORAGE_KEYS.syncLast, JSON.stringify(last));
  }

  async function runSync(conversations: LocalConversation[]): Promise<SyncResult | null> {
    const dir = syncFolder();
    if (!deps.desktop || !dir) return null;
    const result: SyncResult = { imported: 0, exported: 0, errors: [], keptBoth: [] };
    const state = readSyncState(readKey(storage, STORAGE_KEYS.syncState));

    let listing: MirrorEntry[];
    try {
      listing = mirrorEntries(await backend.listMirror(dir));
    } catch (error) {
      result.errors.push(deps.errorText(error));
      storeLast(result);
      return result;
    }

    const pass = createSyncPass(deps, { dir, conversations, state, result });
    await pass.importListed(listing);
    await pass.exportChanged();
    writeKey(storage, STORAGE_KEYS.syncState, JSON.stringify(await pass.keptState(listing)));
    storeLast(result);
    return result;
  }

  /** After each turn's end: one pass SYNC_DELAY_MS after the last of several close together. */
  function scheduleSync(
    conversations: () => LocalConversation[],
    done?: (result: SyncResult | null) => void,
  ) {
    if (!syncFolder()) return;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      runSync(conversations()).then(done, () => undefined);
    }, SYNC_DELAY_MS);
  }

  return {
    syncFolder,
    setSyncFolder,
    checkSyncFolder: (folder: string) => backend.checkDir(folder),
    runSync,
    scheduleSync,
    lastSync,
  };
}

export type SessionSync = ReturnType<typeof createSessionSync>;
