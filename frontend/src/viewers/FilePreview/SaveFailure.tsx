import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import type { DraftSaver, DraftState } from '../../core/draftSaver';

/**
 * A save that failed, above the text it did not write, or a written save whose version was
 * refused: why, and a second try.
 */
export function SaveFailure({
  error,
  saving,
  onRetry,
  refused = 'save',
}: {
  error: string;
  saving: boolean;
  onRetry: () => void;
  refused?: 'save' | 'version';
}) {
  const { t } = useTranslation('inspector');
  return (
    <div className="file-preview__save-failure" role="alert">
      <span>
        {refused === 'save'
          ? t('filePreview.saveFailed', { error })
          : t('filePreview.versionFailed', { error })}
      </span>
      <Button size="sm" variant="secondary" disabled={saving} onClick={onRetry}>
        {t('common:actions.retry')}
      </Button>
    </div>
  );
}

/** A written save whose version the back end refused, while it stays refused. */
export function VersionRefusal({ draft, saver }: { draft: DraftState; saver: DraftSaver }) {
  if (draft.unrecorded === null) return null;
  return (
    <SaveFailure
      error={draft.unrecorded}
      saving={draft.saving}
      refused="version"
      onRetry={() => void saver.retryRecord()}
    />
  );
}
