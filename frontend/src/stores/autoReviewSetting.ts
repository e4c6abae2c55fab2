// The switch that has each finished turn reviewed in the background, kept in the page's storage.
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../core/storageKeys';

export const autoReviewOn = () => readKey(pageStorage(), STORAGE_KEYS.autoReview) === '1';

export function saveAutoReview(on: boolean): void {
  if (on) writeKey(pageStorage(), STORAGE_KEYS.autoReview, '1');
  else {
    try {
      (pageStorage() as Storage | undefined)?.removeItem(STORAGE_KEYS.autoReview);
    } catch {
      // Storage refused: the switch stays as it was for this page.
    }
  }
}
