import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { Dialog } from '../../ui/Dialog/Dialog';

export function ConfirmRollback({
  open,
  action,
  onCancel,
  onConfirm,
  title,
  body,
}: {
  open: boolean;
  action: string;
  onCancel: () => void;
  onConfirm: () => void;
  title: string;
  body: string;
}) {
  const { t } = useTranslation(['session', 'common']);
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => !next && onCancel()}
      title={title}
      description={body}
      closeLabel={t('common:actions.cancel')}
      actions={
        <>
          <Button variant="ghost" onClick={onCancel}>
            {t('common:actions.cancel')}
          </Button>
          <Button variant="danger" onClick={onConfirm}>
            {action}
          </Button>
        </>
      }
    />
  );
}
