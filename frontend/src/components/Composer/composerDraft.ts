// What a composer holds before it is sent: its text and files, kept per draft key in the page's
// storage (as the layout is, so closing the window loses no draft), and the input history that
// the arrow keys recall.
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../../core/storageKeys';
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

/** The most drafts kept and the longest text kept whole, so the page's storage stays small. */
export const KEPT_DRAFTS = 50;
export const KEPT_DRAFT_CHARS = 200_000;

function readDrafts(text: string | null): Map<string, Draft> {
  const kept = new Map<string, Draft>();
  let stored: unknown;
  try {
    stored = JSON.parse(text ?? '[]');
  } catch {
    return kept;
  }
  for (const entry of Array.isArray(stored) ? stored.slice(-KEPT_DRAFTS) : []) {
    if (!Array.isArray(entry) || typeof entry[0] !== 'string') continue;
    const draft = entry[1] as { text?: unknown; attachments?: unknown } | null;
    if (typeof draft?.text !== 'string') continue;
    const attachments = (Array.isArray(draft.attachments) ? draft.attachments : []).filter(
      (item: unknown): item is Attachment =>
        typeof (item as Attachment | null)?.name === 'string' &&
        typeof (item as Attachment).ours === 'boolean',
    );
    kept.set(entry[0], { text: draft.text.slice(0, KEPT_DRAFT_CHARS), attachments });
  }
  return kept;
}

/** Unsent drafts by draft key; every change is written through, the oldest going past the cap. */
class KeptDrafts {
  private readonly kept = readDrafts(readKey(pageStorage(), STORAGE_KEYS.composerDrafts));
  get = (key: string) => this.kept.get(key);
  has = (key: string) => this.kept.has(key);
  set(key: string, draft: Draft): void {
    this.kept.delete(key);
    this.kept.set(key, { ...draft, text: draft.text.slice(0, KEPT_DRAFT_CHARS) });
    for (const oldest of this.kept.keys()) {
      if (this.kept.size <= KEPT_DRAFTS) break;
      this.kept.delete(oldest);
    }
    this.write();
  }
  delete(key: string): void {
    if (this.kept.delete(key)) this.write();
  }
  private write(): void {
    writeKey(pageStorage(), STORAGE_KEYS.composerDrafts, JSON.stringify([...this.kept]));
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
