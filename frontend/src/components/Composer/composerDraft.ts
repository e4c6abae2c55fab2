// What a composer holds before it is sent: its text and files, kept per draft key for the life
// of the page, and the input history that the arrow keys recall.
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

/** Unsent drafts by draft key, for the life of the page. */
export const drafts = new Map<string, Draft>();

export const hasUnsentDraft = (key: string) => drafts.has(key);

export function readHistory(): string[] {
  return parseHistory(readKey(pageStorage(), STORAGE_KEYS.inputHistory));
}

export function remember(text: string) {
  const next = withHistoryEntry(readHistory(), text);
  writeKey(pageStorage(), STORAGE_KEYS.inputHistory, JSON.stringify(next));
}
