import { RefreshCw } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../../core/storageKeys';
import {
  formatTokens,
  readUsageMode,
  tokenSum,
  totalsValue,
  type UsageMode,
} from '../../core/statusFormats';
import { useSessionStore } from '../../stores/session';
import { useUsageStore } from '../../stores/usage';
import { IconButton } from '../../ui/IconButton/IconButton';
import { useSessionTitle } from '../../hooks/sessionTitle';
import { StatusPopover } from './StatusPopover';
import { usePolling } from './usePolling';

const USAGE_EVERY_MS = 300_000;
const OWN_AGENT = 'workbench';
const MAX_SESSIONS = 5;

/** What the application's own agent cost today and over the last seven days. */
export function UsageItem() {
  const { t } = useTranslation('nav');
  const summary = useUsageStore((state) => state.summary);
  const loading = useUsageStore((state) => state.loading);
  const error = useUsageStore((state) => state.error);
  const sessions = useSessionStore((state) => state.sessions);
  const displayTitle = useSessionTitle();
  const [mode, setMode] = useState<UsageMode>(() =>
    readUsageMode(readKey(pageStorage(), STORAGE_KEYS.usageMode)),
  );

  usePolling(() => void useUsageStore.getState().refresh(), USAGE_EVERY_MS);

  const own = summary?.agents.find((entry) => entry.agent === OWN_AGENT);
  const today = totalsValue(own?.today);
  const week = totalsValue(own?.week);
  const refresh = () => void useUsageStore.getState().refresh();
  const failure = error === null ? null : t('statusBar.usage.failed', { message: error });
  if (!own || (today === null && week === null))
    return failure === null ? (
      <span className="status-bar__usage" />
    ) : (
      <button
        type="button"
        className="status-bar__item status-bar__usage"
        title={failure}
        aria-label={`${failure} — ${t('statusBar.usage.refresh')}`}
        onClick={refresh}
      >
        <span className="status-bar__label">{t('statusBar.usage.label')}</span>
        <span>!</span>
      </button>
    );

  const choose = (next: UsageMode) => {
    setMode(next);
    writeKey(pageStorage(), STORAGE_KEYS.usageMode, next);
  };
  const label = t('statusBar.usage.label');
  const entries = (summary?.sessions ?? [])
    .slice(0, MAX_SESSIONS)
    .map((entry) => ({ ...entry, value: totalsValue(entry.week) }))
    .filter((entry) => entry.value !== null);
  const titleOf = (id: string) => {
    const found = sessions.find((session) => session.id === id);
    return found?.title ? displayTitle(found.title, 'long') : id;
  };

  return (
    <StatusPopover
      width={360}
      align="start"
      trigger={
        <button
          type="button"
          className="status-bar__item status-bar__usage"
          title={t('statusBar.usage.labelTitle')}
        >
          <span className="status-bar__label">{label}</span>
          <span>{today ?? week}</span>
        </button>
      }
      title={t('statusBar.usage.title')}
      note={failure ?? t('statusBar.usage.allAgents')}
      action={
        <IconButton
          size="sm"
          label={t('statusBar.usage.refresh')}
          icon={<RefreshCw className={loading ? 'status-bar__spin' : undefined} />}
          onClick={refresh}
        />
      }
    >
      <div className="status-usage__modes" role="radiogroup">
        {(['detailed', 'compact'] as const).map((option) => (
          <button
            key={option}
            type="button"
            role="radio"
            aria-checked={mode === option}
            className="status-usage__mode"
            onClick={() => choose(option)}
          >
            <span className="status-usage__mode-name">{t(`statusBar.usage.${option}`)}</span>
            <span className="status-usage__mode-hint">{t(`statusBar.usage.${option}Hint`)}</span>
          </button>
        ))}
      </div>
      <div className="status-usage__row">
        <span className="status-usage__agent">{label}</span>
        <dl className="status-usage__figures">
          {today !== null && (
            <div>
              <dt>{t('statusBar.usage.today')}</dt>
              <dd>{today}</dd>
            </div>
          )}
          {week !== null && (
            <div>
              <dt>{t('statusBar.usage.week')}</dt>
              <dd>{week}</dd>
            </div>
          )}
          {own.week && (
            <div>
              <dt>{t('statusBar.usage.tokens')}</dt>
              <dd>{formatTokens(tokenSum(own.week))}</dd>
            </div>
          )}
        </dl>
      </div>
      {entries.length > 0 && (
        <ul className="status-usage__sessions">
          {entries.map((entry) => (
            <li key={entry.sessionId}>
              <span className="status-usage__session">{titleOf(entry.sessionId)}</span>
              <span>{entry.value}</span>
            </li>
          ))}
        </ul>
      )}
    </StatusPopover>
  );
}
