import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { Dialog } from '../../ui/Dialog/Dialog';

/** The question before a terminal that was typed into is closed. */
export function TerminalCloseDialog({
  open,
  onOpenChange,
  onConfirm,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
}) {
  const { t } = useTranslation('session');
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title={t('terminal.close.title')}
      description={t('terminal.close.body')}
      closeLabel={t('terminal.close.cancel')}
      actions={
        <>
          <Button variant="secondary" onClick={() => onOpenChange(false)}>
            {t('terminal.close.cancel')}
          </Button>
          <Button
            variant="danger"
            onClick={() => {
              onOpenChange(false);
              onConfirm();
            }}
          >
            {t('terminal.close.confirm')}
          </Button>
        </>
      }
    />
  );
}
