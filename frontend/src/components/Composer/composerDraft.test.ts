import { describe, expect, it } from 'vitest';
import { COMPOSER_DRAFT_PREFIX, STORAGE_KEYS } from '../../core/storageKeys';
import { KEPT_DRAFTS, KeptDrafts } from './composerDraft';

/** A page storage that counts the writes of each key and refuses values over `quota` characters. */
function countingStorage(quota = Infinity) {
  const values = new Map<string, string>();
  const writes = new Map<string, number>();
  return {
    values,
    writes,
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => {
      if (value.length > quota) throw new DOMException('quota', 'QuotaExceededError');
      writes.set(key, (writes.get(key) ?? 0) + 1);
      values.set(key, value);
    },
    removeItem: (key: string) => void values.delete(key),
  };
}

const draft = (text: string) => ({ text, attachments: [] });

describe('kept composer drafts', () => {
  it('keeps a long draft whole, in memory and after a restart', () => {
    const storage = countingStorage();
    const long = 'x'.repeat(300_000);
    const kept = new KeptDrafts(storage);
    kept.set('a', draft(long));
    expect(kept.get('a')?.text).toBe(long);
    expect(new KeptDrafts(storage).get('a')?.text).toBe(long);
  });

  it('writes only the draft that changed, and the list of drafts only when one comes or goes', () => {
    const storage = countingStorage();
    const kept = new KeptDrafts(storage);
    kept.set('a', draft('a'));
    kept.set('b', draft('b'));
    for (const text of ['b1', 'b12', 'b123']) kept.set('b', draft(text));
    expect(storage.writes.get(COMPOSER_DRAFT_PREFIX + 'a')).toBe(1);
    expect(storage.writes.get(COMPOSER_DRAFT_PREFIX + 'b')).toBe(4);
    expect(storage.writes.get(STORAGE_KEYS.composerDraftKeys)).toBe(2);
    kept.delete('a');
    expect(storage.values.has(COMPOSER_DRAFT_PREFIX + 'a')).toBe(false);
    expect(new KeptDrafts(storage).get('b')?.text).toBe('b123');
    expect(new KeptDrafts(storage).has('a')).toBe(false);
  });

  it('answers a refusal of a full storage, and keeps the draft for this page', () => {
    const storage = countingStorage(1_000);
    const kept = new KeptDrafts(storage);
    expect(kept.set('a', draft('small'))).toBe(true);
    expect(kept.set('a', draft('y'.repeat(5_000)))).toBe(false);
    expect(kept.get('a')?.text).toHaveLength(5_000);
  });

  it('lets the oldest go past the cap, and takes in what earlier versions kept in one value', () => {
    const storage = countingStorage();
    storage.values.set(
      STORAGE_KEYS.composerDraftsLegacy,
      JSON.stringify([
        ['old', { text: 'from before', attachments: [{ name: 'f.csv', ours: true }] }],
      ]),
    );
    const kept = new KeptDrafts(storage);
    expect(kept.get('old')).toEqual({
      text: 'from before',
      attachments: [{ name: 'f.csv', ours: true }],
    });
    expect(storage.values.has(STORAGE_KEYS.composerDraftsLegacy)).toBe(false);
    for (let index = 0; index < KEPT_DRAFTS; index++) kept.set(`k${index}`, draft(String(index)));
    const reread = new KeptDrafts(storage);
    expect(reread.has('old')).toBe(false);
    expect(reread.get(`k${KEPT_DRAFTS - 1}`)?.text).toBe(String(KEPT_DRAFTS - 1));
    expect(storage.values.has(COMPOSER_DRAFT_PREFIX + 'old')).toBe(false);
  });
});
