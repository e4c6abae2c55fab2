import { AlertTriangle } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { ConfirmRollback } from './ConfirmRollback';
import type { ThreadHandlers } from './threadHandlers';
import type { ViewBlock } from './threadModel';

export function RepairCard({
  block,
  onRevert,
}: {
  block: Extract<ViewBlock, { kind: 'history-repair' }>;
  onRevert?: ThreadHandlers['onRevertMessage'];
}) {
  const { t } = useTranslation('session');
  const [asking, setAsking] = useState(false);
  const tool = block.tool ?? t('historyRepair.someTool');
  const reason = block.reason ?? 'unknown';
  const target = block.target;
  return (
    <section className="repair-card" role="alert">
      <AlertTriangle className="repair-card__icon" />
      <div className="repair-card__text">
        <p>
          {t(`historyRepair.reason.${reason}`, {
            tool,
            defaultValue: t('historyRepair.reason.unknown', { tool }),
          })}
        </p>
        {target ? (
          <p>{t('historyRepair.offer', { count: block.drops ?? 1 })}</p>
        ) : (
          <p>{t('historyRepair.noTarget')}</p>
        )}
      </div>
      {target && onRevert && (
        <Button size="sm" onClick={() => setAsking(true)}>
          {t('historyRepair.action')}
        </Button>
      )}
      <ConfirmRollback
        open={asking}
        title={t('historyRepair.confirm.title')}
        body={t('historyRepair.confirm.body')}
        action={t('historyRepair.confirm.action')}
        onCancel={() => setAsking(false)}
        onConfirm={() => {
          setAsking(false);
          if (target) onRevert?.(target.messageID, target.text);
        }}
      />
    </section>
  );
}
