// The small line under an answer: when it started, how long it took, how full the context is
// and what it cost. Its explanations are plain titles: a long history has hundreds of these lines.
import { useTranslation } from 'react-i18next';
import type { Usage } from '../../core/agentRecords';
import { formatDate, formatNumber, formatUnit } from '../../i18n/format';
import { contextShare, costText, replyDuration, shortTokens, usedTokens } from './turnMeta';
import './TurnMetaLine.css';
import { clamp } from '../../core/clamp';

const WARN_SHARE = 0.75;

const decimal = (value: number, digits: number) =>
  formatNumber(value, { minimumFractionDigits: digits, maximumFractionDigits: digits });

function Ring({ share }: { share: number }) {
  const radius = 4;
  const length = 2 * Math.PI * radius;
  const filled = clamp(share, 0, 1) * length;
  return (
    <svg className="turn-meta__ring" viewBox="0 0 10 10" aria-hidden>
      <circle cx="5" cy="5" r={radius} className="turn-meta__ring-track" />
      <circle
        cx="5"
        cy="5"
        r={radius}
        className="turn-meta__ring-fill"
        strokeDasharray={`${filled} ${length}`}
        transform="rotate(-90 5 5)"
      />
    </svg>
  );
}

export interface TurnMetaLineProps {
  created?: number;
  completed?: number;
  usage?: Usage;
  contextLimit: number;
}

export function TurnMetaLine({ created, completed, usage, contextLimit }: TurnMetaLineProps) {
  const { t } = useTranslation('session');
  const duration =
    created !== undefined && completed !== undefined && completed > created
      ? completed - created
      : null;
  if (created === undefined && duration === null && !usage) return null;
  const parts: React.ReactNode[] = [];
  if (created !== undefined)
    parts.push(
      <span key="time" title={formatDate(created, { dateStyle: 'full', timeStyle: 'medium' })}>
        {formatDate(created, { hour: '2-digit', minute: '2-digit' })}
      </span>,
    );
  if (duration !== null)
    parts.push(
      <span key="duration" title={t('meta.durationTitle')}>
        {replyDuration(duration)
          .map((part) => formatUnit(part.value, part.unit, part.digits ?? 0))
          .join(' ')}
      </span>,
    );
  if (usage) {
    const used = usedTokens(usage);
    const share = contextShare(usage, contextLimit);
    const grouped = (n: number) => formatNumber(n);
    const lines = [
      ['input', usage.input],
      ['cacheRead', usage.cacheRead],
      ['cacheWrite', usage.cacheWrite],
      ['output', usage.output],
      ['reasoning', usage.reasoning],
    ]
      .filter(([, n]) => (n as number) > 0)
      .map(([key, n]) => t(`meta.tokens.${key}`, { n: grouped(n as number) }));
    lines.push(
      share === null
        ? t('meta.contextUnknown', { used: grouped(used) })
        : t('meta.contextOf', { used: grouped(used), limit: grouped(contextLimit) }),
    );
    parts.push(
      <span
        key="context"
        title={lines.join('\n')}
        className="turn-meta__context"
        data-warn={share !== null && share >= WARN_SHARE ? true : undefined}
      >
        {share !== null && <Ring share={share} />}
        {share === null
          ? t('meta.tokensOnly', { used: shortTokens(used, decimal) })
          : t('meta.context', {
              used: shortTokens(used, decimal),
              limit: shortTokens(contextLimit, decimal),
              percent: Math.round(share * 100),
            })}
      </span>,
    );
  }
  const cost = usage ? costText(usage.cost) : null;
  if (cost)
    parts.push(
      <span key="cost" title={t('meta.costTitle')}>
        {cost}
      </span>,
    );
  return (
    <div className="turn-meta">
      {parts.map((part, index) => (
        <span key={index} className="turn-meta__part">
          {index > 0 && <span className="turn-meta__dot">·</span>}
          {part}
        </span>
      ))}
    </div>
  );
}
