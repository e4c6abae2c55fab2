// The small line under an answer: when it started, how long it took, how full the context is
// and what it cost.
import { useTranslation } from 'react-i18next';
import type { Usage } from '../../agent/agentConnection';
import { formatDate, formatNumber, formatUnit } from '../../i18n/format';
import { Tooltip } from '../Tooltip/Tooltip';
import { contextShare, costText, replyDuration, shortTokens, usedTokens } from './turnMeta';
import './TurnMetaLine.css';

const WARN_SHARE = 0.75;

const decimal = (value: number, digits: number) =>
  formatNumber(value, { minimumFractionDigits: digits, maximumFractionDigits: digits });

function Ring({ share }: { share: number }) {
  const radius = 4;
  const length = 2 * Math.PI * radius;
  const filled = Math.min(1, Math.max(0, share)) * length;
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
      <Tooltip key="time" label={formatDate(created, { dateStyle: 'full', timeStyle: 'medium' })}>
        <span tabIndex={0}>{formatDate(created, { hour: '2-digit', minute: '2-digit' })}</span>
      </Tooltip>,
    );
  if (duration !== null)
    parts.push(
      <Tooltip key="duration" label={t('meta.durationTitle')}>
        <span tabIndex={0}>
          {replyDuration(duration)
            .map((part) => formatUnit(part.value, part.unit, part.digits ?? 0))
            .join(' ')}
        </span>
      </Tooltip>,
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
      <Tooltip key="context" label={<span className="turn-meta__tokens">{lines.join('\n')}</span>}>
        <span
          tabIndex={0}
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
        </span>
      </Tooltip>,
    );
  }
  const cost = usage ? costText(usage.cost) : null;
  if (cost)
    parts.push(
      <Tooltip key="cost" label={t('meta.costTitle')}>
        <span tabIndex={0}>{cost}</span>
      </Tooltip>,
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
