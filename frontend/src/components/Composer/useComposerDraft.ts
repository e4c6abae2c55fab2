import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showErrorToast } from '../../stores/toasts';
import { drafts, type Attachment } from './composerDraft';

/**
 * The unsent draft a composer of this key left behind. It stays kept: the composer keeps it up to
 * date from here on, and a second composer of the key drawn at the same start sees it too.
 */
export function useTakenDraft(draftKey: string) {
  const [initial] = useState(() => drafts.get(draftKey) ?? { text: '', attachments: [] });
  return initial;
}

/** The drafts whose refusal was said; said again only after one was kept in between. */
const refusalsSaid = new Set<string>();

/**
 * Keeps what the composer holds under its key, so it survives the composer's remount and the
 * window's close; when the storage refuses it (full), says once that it lasts only this session.
 */
export function useKeptDraft(draftKey: string, text: string, attachments: Attachment[]) {
  const { t } = useTranslation('session');
  useEffect(() => {
    if (text === '' && attachments.length === 0) {
      drafts.delete(draftKey);
      return;
    }
    if (drafts.set(draftKey, { text, attachments })) refusalsSaid.delete(draftKey);
    else if (!refusalsSaid.has(draftKey)) {
      refusalsSaid.add(draftKey);
      showErrorToast(t('composer.draftNotKept'));
    }
  }, [draftKey, text, attachments, t]);
}
