import { useTranslation } from 'react-i18next';
import { Button } from '../Button/Button';

/** A save that failed, above the text it did not write: why, and a second try. */
export function SaveFailure({
  error,
  saving,
  onRetry,
}: {
  error: string;
  saving: boolean;
  onRetry: () => void;
}) {
  const { t } = useTranslation('inspector');
  return (
    <div className="file-preview__save-failure" role="alert">
      <span>{t('filePreview.saveFailed', { error })}</span>
      <Button size="sm" variant="secondary" disabled={saving} onClick={onRetry}>
        {t('common:actions.retry')}
      </Button>
    </div>
  );
}
