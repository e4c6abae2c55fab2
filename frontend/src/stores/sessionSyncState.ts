// What session sync keeps between passes and reads from the mirror folder, read defensively: the
// folder is written by other machines and the stored state by older versions of this page.
import type { KeyValueStorage } from '../core/storageKeys';
import { isObject } from '../core/jsonShape';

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

function mapOf<T>(value: unknown, keep: (entry: unknown) => entry is T): Record<string, T> {
  if (!isObject(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter((entry): entry is [string, T] => keep(entry[1])),
  );
}

export const isNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value);
export const isText = (value: unknown): value is string => typeof value === 'string';

export function readSyncState(text: string | null): SyncState {
  let parsed: unknown = null;
  try {
    parsed = text === null ? null : JSON.parse(text);
  } catch {
    parsed = null;
  }
  const stored = isObject(parsed) ? parsed : {};
  return {
    exported: mapOf(stored.exported, isNumber),
    synced: mapOf(stored.synced, isNumber),
    hash: mapOf(stored.hash, isText),
  };
}

export function mirrorEntries(value: unknown): MirrorEntry[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (entry): entry is MirrorEntry =>
      isObject(entry) && isText(entry.session_id) && isNumber(entry.modified),
  );
}

export function pick<T>(map: Record<string, T>, ids: Set<string>): Record<string, T> {
  return Object.fromEntries(Object.entries(map).filter(([id]) => ids.has(id)));
}
