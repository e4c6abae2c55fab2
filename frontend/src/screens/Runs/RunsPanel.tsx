import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { IconButton } from '../../ui/IconButton/IconButton';
import { RunsList } from './RunsList';
import './Runs.css';

/** The runs of one conversation, in the side panel beside it. */
export function RunsPanel({
  sessionId,
  onClose,
  controls,
}: {
  sessionId: string;
  onClose: () => void;
  controls?: ReactNode;
}) {
  const { t } = useTranslation('runs');
  return (
    <section className="runs-panel" aria-label={t('title')}>
      <header className="runs-panel__head">
        <h2>{t('title')}</h2>
        <span className="runs-panel__subtitle">{t('panel.subtitle')}</span>
        <span className="runs-panel__spacer" />
        {controls}
        <IconButton size="sm" label={t('panel.close')} icon={<X />} onClick={onClose} />
      </header>
      <div className="runs-panel__body scroll">
        <RunsList sessionId={sessionId} />
      </div>
    </section>
  );
}
