import { ChevronRight, X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Button } from '../../ui/Button/Button';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import type { Finding, ViewBlock } from './threadModel';

const CHECK_TAG: Record<string, string> = {
  citation: 'citation',
  number: 'number',
  figure: 'figure',
  domain: 'domain',
  integrity: 'integrity',
};

export function FindingsCard({
  block,
  onRecheck,
  busy,
}: {
  block: Extract<ViewBlock, { kind: 'reviewer' }>;
  onRecheck?: (open: Finding[]) => void;
  busy: boolean;
}) {
  const { t } = useTranslation('session');
  const [open, setOpen] = useState(true);
  const [dismissed, setDismissed] = useState<number[]>([]);
  const shown = block.findings.map((finding, index) => ({ finding, index }));
  const kept = shown.filter(({ index }) => !dismissed.includes(index));
  const openFindings = kept.filter(({ finding }) => finding.level !== 'ok');
  return (
    <section className="findings-card" data-open={open || undefined}>
      <button
        type="button"
        className="findings-card__head"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        <ChevronRight className="findings-card__chevron" />
        <strong>{t('reviewer.heading')}</strong>
        <span>{t('reviewer.findingCount', { count: kept.length })}</span>
        {dismissed.length > 0 && (
          <span>{t('reviewer.dismissedCount', { count: dismissed.length })}</span>
        )}
      </button>
      {open && (
        <div className="findings-card__body">
          {kept.map(({ finding, index }) => (
            <div key={index} className="finding" data-level={finding.level}>
              <span className="finding__badge">{t(`reviewer.badge.${finding.level}`)}</span>
              <span className="finding__tag">
                {finding.tag ??
                  (finding.check ? t(`reviewer.checkTag.${CHECK_TAG[finding.check]}`) : '')}
              </span>
              <span className="finding__title">{finding.title}</span>
              <Tooltip label={t('reviewer.dismissTitle')}>
                <button
                  type="button"
                  className="finding__dismiss"
                  aria-label={t('reviewer.dismissAria', { title: finding.title })}
                  onClick={() => setDismissed([...dismissed, index])}
                >
                  <X />
                </button>
              </Tooltip>
              {finding.evidence && <pre className="finding__evidence">{finding.evidence}</pre>}
            </div>
          ))}
          {kept.length === 0 && <p className="findings-card__note">{t('reviewer.allDismissed')}</p>}
          {block.note && <p className="findings-card__note">{block.note}</p>}
          {onRecheck && openFindings.length > 0 && (
            <Tooltip label={busy ? t('reviewer.recheckBusy') : t('reviewer.recheckTitle')}>
              <span className="findings-card__recheck">
                <Button
                  size="sm"
                  disabled={busy}
                  onClick={() => onRecheck(openFindings.map(({ finding }) => finding))}
                >
                  {t('reviewer.recheck', { count: openFindings.length })}
                </Button>
              </span>
            </Tooltip>
          )}
        </div>
      )}
    </section>
  );
}
