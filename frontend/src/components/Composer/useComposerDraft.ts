import { useEffect, useState } from 'react';
import { drafts, type Attachment } from './composerDraft';

/** The unsent draft a composer of this key left behind, taken out of the store. */
export function useTakenDraft(draftKey: string) {
  const [initial] = useState(() => {
    const draft = drafts.get(draftKey);
    drafts.delete(draftKey);
    return draft ?? { text: '', attachments: [] };
  });
  return initial;
}

/** Keeps what the composer holds under its key, so it survives the composer's remount. */
export function useKeptDraft(draftKey: string, text: string, attachments: Attachment[]) {
  useEffect(() => {
    if (text === '' && attachments.length === 0) drafts.delete(draftKey);
    else drafts.set(draftKey, { text, attachments });
  }, [draftKey, text, attachments]);
}
