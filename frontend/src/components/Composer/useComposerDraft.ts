import { useEffect, useState } from 'react';
import { drafts, type Attachment } from './composerDraft';

/**
 * The unsent draft a composer of this key left behind. It stays kept: the composer keeps it up to
 * date from here on, and a second composer of the key drawn at the same start sees it too.
 */
export function useTakenDraft(draftKey: string) {
  const [initial] = useState(() => drafts.get(draftKey) ?? { text: '', attachments: [] });
  return initial;
}

/** Keeps what the composer holds under its key, so it survives the composer's remount. */
export function useKeptDraft(draftKey: string, text: string, attachments: Attachment[]) {
  useEffect(() => {
    if (text === '' && attachments.length === 0) drafts.delete(draftKey);
    else drafts.set(draftKey, { text, attachments });
  }, [draftKey, text, attachments]);
}
