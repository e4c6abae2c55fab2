// What a composer holds before it is sent: its text and files, kept per draft key in the page's
// storage (as the layout is, so closing the window loses no draft), and the input history that
// the arrow keys recall.
import {
  COMPOSER_DRAFT_PREFIX,
  pageStorage,
  readKey,
  removeKey,
  STORAGE_KEYS,
  writeKey,
  type KeyValueStorage,
} from '../../core/storageKeys';
import { parseHistory, withHistoryEntry } from './composerText';

export interface Attachment {
  name: string;
  /** The composer copied it into the workspace, so removing the chip deletes that copy. */
  ours: boolean;
}

export interface ConversationChoice {
  id: string;
  title: string;
}

interface Draft {
  text: string;
  attachments: Attachment[];
}

/** The most drafts kept, so the page's storage stays small; each is kept whole. */
export const KEPT_DRAFTS = 50;

function readDraft(value: unknown): Draft | null {
  const draft = value as { text?: unknown; attachments?: unknown } | null;
  if (typeof draft?.text !== 'string') return null;
  const attachments = (Array.isArray(draft.attachments) ? draft.attachments : []).filter(
    (item: unknown): item is Attachment =>
      typeof (item as Attachment | null)?.name === 'string' &&
      typeof (item as Attachment).ours === 'boolean',
  );
  return { text: draft.text, attachments };
}

function parsed(text: string | null): unknown {
  try {
    return JSON.parse(text ?? 'null');
  } catch {
    return null;
  }
}

/**
 * Unsent drafts by draft key. Each draft has a value of its own, so a change writes that draft
 * alone (and the list of keys only when a draft comes or goes), and the whole text is kept; a
 * write the storage refuses is answered, for the composer to say so.
 */
export class KeptDrafts {
  private readonly kept = new Map<string, Draft>();

  constructor(private readonly storage: KeyValueStorage | undefined = pageStorage()) {
    const keys = parsed(readKey(storage, STORAGE_KEYS.composerDraftKeys));
    for (const key of Array.isArray(keys) ? keys.slice(-KEPT_DRAFTS) : []) {
      if (typeof key !== 'string') continue;
      const draft = readDraft(parsed(readKey(storage, COMPOSER_DRAFT_PREFIX + key)));
      if (draft) this.kept.set(key, draft);
    }
    this.takeLegacy();
  }

  get = (key: string) => this.kept.get(key);
  has = (key: string) => this.kept.has(key);

  /** Keeps the draft; false when the storage refused it, so it lasts only while the page does. */
  set(key: string, draft: Draft): boolean {
    const known = this.kept.delete(key);
    this.kept.set(key, draft);
    const evicted = [...this.kept.keys()].slice(0, Math.max(0, this.kept.size - KEPT_DRAFTS));
    for (const oldest of evicted) {
      this.kept.delete(oldest);
      removeKey(this.storage, COMPOSER_DRAFT_PREFIX + oldest);
    }
    const stored = writeKey(this.storage, COMPOSER_DRAFT_PREFIX + key, JSON.stringify(draft));
    if (!known || evicted.length > 0) this.writeKeys();
    return stored;
  }

  delete(key: string): void {
    if (!this.kept.delete(key)) return;
    removeKey(this.storage, COMPOSER_DRAFT_PREFIX + key);
    this.writeKeys();
  }

  private writeKeys(): void {
    writeKey(this.storage, STORAGE_KEYS.composerDraftKeys, JSON.stringify([...this.kept.keys()]));
  }

  /** Drafts that earlier versions kept in one value move to values of their own, once. */
  private takeLegacy(): void {
    const legacy = parsed(readKey(this.storage, STORAGE_KEYS.composerDraftsLegacy));
    if (!Array.isArray(legacy)) return;
    for (const entry of legacy.slice(-KEPT_DRAFTS)) {
      if (!Array.isArray(entry) || typeof entry[0] !== 'string' || this.kept.has(entry[0]))
        continue;
      const draft = readDraft(entry[1]);
      if (draft) this.set(entry[0], draft);
    }
    removeKey(this.storage, STORAGE_KEYS.composerDraftsLegacy);
  }
}

export const drafts = new KeptDrafts();

export const hasUnsentDraft = (key: string) => drafts.has(key);

export function readHistory(): string[] {
  return parseHistory(readKey(pageStorage(), STORAGE_KEYS.inputHistory));
}

export function remember(text: string) {
  const next = withHistoryEntry(readHistory(), text);
  writeKey(pageStorage(), STORAGE_KEYS.inputHistory, JSON.stringify(next));
}
