import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '../../i18n/format';
import type { ViewBlock } from './threadModel';

export function CompactionNotice({ block }: { block: Extract<ViewBlock, { kind: 'compaction' }> }) {
  const { t } = useTranslation('session');
  const [open, setOpen] = useState(false);
  return (
    <div className="compaction">
      <div className="compaction__rule">
        <button type="button" aria-expanded={open} onClick={() => setOpen(!open)}>
          {t('compaction.label')}
        </button>
      </div>
      {open && (
        <div className="compaction__body">
          <p>{block.auto ? t('compaction.autoBody') : t('compaction.manualBody')}</p>
          {block.overflow && <p>{t('compaction.overflowBody')}</p>}
          {block.at !== undefined && (
            <p>
              {t('compaction.at', {
                time: formatDate(block.at, { dateStyle: 'medium', timeStyle: 'short' }),
              })}
            </p>
          )}
          <p>{t('compaction.originalKept')}</p>
        </div>
      )}
    </div>
  );
}
