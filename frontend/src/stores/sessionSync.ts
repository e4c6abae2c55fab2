// Conversations kept on several of the user's machines through a folder that a cloud drive
// synchronises: each conversation is one exported file there, and each machine imports the files
// the others wrote. The back end runs the agent's own export and import.
import { STORAGE_KEYS, type KeyValueStorage, readKey, writeKey } from '../core/storageKeys';

export const SYNC_DELAY_MS = 4000;

export interface SyncState {
  /** Conversation → its `updated` time at its last export (or the export's time without one). */
  exported: Record<string, number>;
  /** Conversation → the mirror file's `modified` last imported or written by this machine. */
  synced: Record<string, number>;
  /** Conversation → the content hash its last export answered. */
  hash: Record<string, string>;
}

export interface SyncLast {
  at: number;
  imported: number;
  exported: number;
  /** Conversations changed here and on another machine: the other's copy was kept beside. */
  keptBoth?: string[];
  error?: string;
}

export interface SyncResult {
  imported: number;
  exported: number;
  errors: string[];
  keptBoth: string[];
}

export interface MirrorEntry {
  session_id: string;
  path: string;
  modified: number;
  size: number;
}

export interface ExportAnswer {
  /** The id the mirror's file is named by: a new one for an export as a new conversation. */
  sessionId?: string;
  path?: string;
  hash?: string;
  written?: boolean;
  /** The written file's own modification time. */
  modified?: number;
}

export interface SyncBackend {
  checkDir: (dir: string) => Promise<unknown>;
  listMirror: (dir: string) => Promise<unknown>;
  /** With `asNew`, written under fresh ids beside the mirror's file of the same conversation. */
  exportSession: (
    sessionId: string,
    dir: string,
    previousHash: string | null,
    asNew: boolean,
  ) => Promise<unknown>;
  /** An import adds to the local conversation; with `replace` the local one is dropped first. */
  importSession: (dir: string, sessionId: string, replace: boolean) => Promise<unknown>;
}

export interface LocalConversation {
  id: string;
  updated?: number;
}

export interface SyncDeps {
  desktop: boolean;
  storage: KeyValueStorage | undefined;
  backend: SyncBackend;
  now: () => number;
  errorText: (error: unknown) => string;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function mapOf<T>(value: unknown, keep: (entry: unknown) => entry is T): Record<string, T> {
  if (!isRecord(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter((entry): entry is [string, T] => keep(entry[1])),
  );
}

const isNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);
const isText = (value: unknown): value is string => typeof value === 'string';

export function readSyncState(text: string | null): SyncState {
  let parsed: unknown = null;
  try {
    parsed = text === null ? null : JSON.parse(text);
  } catch {
    parsed = null;
  }
  const stored = isRecord(parsed) ? parsed : {};
  return {
    exported: mapOf(stored.exported, isNumber),
    synced: mapOf(stored.synced, isNumber),
    hash: mapOf(stored.hash, isText),
  };
}

function mirrorEntries(value: unknown): MirrorEntry[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is MirrorEntry =>
      isRecord(entry) && isText(entry.session_id) && isNumber(entry.modified),
  );
}

function pick<T>(map: Record<string, T>, ids: Set<string>): Record<string, T> {
  return Object.fromEntries(Object.entries(map).filter(([id]) => ids.has(id)));
}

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
      return isRecord(parsed) && isNumber(parsed.at) ? (parsed as unknown as SyncLast) : null;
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
    const fail = (error: unknown) => result.errors.push(deps.errorText(error));

    let listing: MirrorEntry[];
    try {
      listing = mirrorEntries(await backend.listMirror(dir));
    } catch (error) {
      fail(error);
      storeLast(result);
      return result;
    }

    const local = new Map(conversations.map((conversation) => [conversation.id, conversation]));
    /** Changed here since this machine last exported it: importing over it would mix the two. */
    const changedHere = (id: string) => {
      const stamp = state.exported[id];
      const updated = local.get(id)?.updated;
      return stamp !== undefined && updated !== undefined && updated > stamp;
    };

    const written = new Map<string, number>();
    /** Copies this pass made of conversations changed on both sides: local now, and mirrored. */
    const copies = new Set<string>();

    /** The local copy goes to the mirror as a new conversation and is taken in here as that. */
    const keepLocalCopy = async (id: string): Promise<void> => {
      const answer = (await backend.exportSession(id, dir, null, true)) as ExportAnswer | null;
      if (!isText(answer?.sessionId) || !isNumber(answer.modified))
        throw new Error(`no copy of ${id} was written`);
      const copy = answer.sessionId;
      copies.add(copy);
      written.set(copy, answer.modified);
      result.exported += 1;
      state.exported[copy] = deps.now();
      if (isText(answer.hash)) state.hash[copy] = answer.hash;
      await backend.importSession(dir, copy, false);
    };

    for (const entry of listing) {
      const id = entry.session_id;
      if (state.synced[id] === entry.modified) continue;
      const both = changedHere(id);
      try {
        // Adding the other machine's copy to a changed one would interleave the two histories.
        if (both) await keepLocalCopy(id);
        await backend.importSession(dir, id, both);
        state.synced[id] = entry.modified;
        result.imported += 1;
        if (both) result.keptBoth.push(id);
        // The conversation here is now the imported copy: only a change after this pass is ours.
        state.exported[id] = Math.max(state.exported[id] ?? 0, deps.now());
      } catch (error) {
        fail(error);
      }
    }

    for (const conversation of conversations) {
      const stamp = state.exported[conversation.id];
      const changed =
        stamp === undefined || (conversation.updated !== undefined && conversation.updated > stamp);
      if (!changed) continue;
      try {
        const answer = (await backend.exportSession(
          conversation.id,
          dir,
          state.hash[conversation.id] ?? null,
          false,
        )) as ExportAnswer | null;
        state.exported[conversation.id] = conversation.updated ?? deps.now();
        if (isText(answer?.hash)) state.hash[conversation.id] = answer.hash;
        if (answer?.written === true) {
          result.exported += 1;
          if (isNumber(answer.modified)) written.set(conversation.id, answer.modified);
        }
      } catch (error) {
        fail(error);
      }
    }

    let mirrorIds = new Set(listing.map((entry) => entry.session_id));
    if (result.exported > 0) {
      // Our own files are marked by the time each export answered for its file: a listing taken
      // now could already show another machine's newer file, which must still be imported.
      for (const [id, modified] of written) state.synced[id] = modified;
      try {
        const relisted = mirrorEntries(await backend.listMirror(dir));
        mirrorIds = new Set(relisted.map((entry) => entry.session_id));
      } catch (error) {
        fail(error);
      }
      for (const id of written.keys()) mirrorIds.add(id);
    }

    const localIds = new Set([...local.keys(), ...copies]);
    const kept: SyncState = {
      exported: pick(state.exported, localIds),
      hash: pick(state.hash, localIds),
      synced: pick(state.synced, mirrorIds),
    };
    writeKey(storage, STORAGE_KEYS.syncState, JSON.stringify(kept));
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
