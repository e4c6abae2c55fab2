// Asks before the conversation's context is compacted.
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { Dialog } from '../../ui/Dialog/Dialog';

export function CompactConfirm({
  confirmCompact,
  setConfirmCompact,
  onCompactContext,
}: {
  confirmCompact: boolean;
  setConfirmCompact: (open: boolean) => void;
  onCompactContext?: () => void;
}) {
  const { t } = useTranslation('session');
  return (
    <Dialog
      open={confirmCompact}
      onOpenChange={setConfirmCompact}
      title={t('composer.compact.confirmTitle')}
      description={t('composer.compact.confirmBody')}
      closeLabel={t('message.editing.cancel')}
      actions={
        <>
          <Button variant="ghost" onClick={() => setConfirmCompact(false)}>
            {t('message.editing.cancel')}
          </Button>
          <Button
            variant="primary"
            onClick={() => {
              setConfirmCompact(false);
              onCompactContext?.();
            }}
          >
            {t('composer.compact.confirmAction')}
          </Button>
        </>
      }
    />
  );
}
