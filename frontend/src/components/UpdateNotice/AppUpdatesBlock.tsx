import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { formatDate } from '../../i18n/format';
import { useSessionStore } from '../../stores/session';
import { someRunning, useUpdateStore } from '../../stores/updates';
import { Button } from '../../ui/Button/Button';
import { SettingsBlock } from '../../screens/Settings/SettingsBlocks';
import { Spinner } from '../../ui/Spinner/Spinner';
import './UpdateNotice.css';
import { isBusy, settingsTitle } from './updateTexts';

/** The general settings' "App updates" row: where the application's version stands. */
export function AppUpdatesBlock() {
  const { t } = useTranslation('settings');
  const state = useUpdateStore();
  const running = useSessionStore(someRunning);
  const busy = isBusy(state.status);

  useEffect(() => {
    void useUpdateStore.getState().loadVersion();
  }, []);

  const hint = [
    state.currentVersion && t('updates.currentVersion', { version: state.currentVersion }),
    state.lastCheckedAt &&
      t('updates.lastChecked', {
        date: formatDate(state.lastCheckedAt, { dateStyle: 'medium', timeStyle: 'short' }),
      }),
  ]
    .filter(Boolean)
    .join(' · ');

  return (
    <SettingsBlock title={t('updates.section')} hint={t('updates.sectionHint')}>
      <div className="app-updates__line">
        <div className="app-updates__text">
          <span className="app-updates__title">{settingsTitle(state, t)}</span>
          {hint && <span className="app-updates__hint">{hint}</span>}
        </div>
        {state.available ? (
          <Button
            variant="primary"
            size="sm"
            icon={busy ? <Spinner size={12} /> : undefined}
            disabled={busy || running}
            onClick={() => void state.install()}
          >
            {t('updates.update')}
          </Button>
        ) : state.status === 'notConfigured' ? null : (
          <Button
            size="sm"
            icon={state.status === 'checking' ? <Spinner size={12} /> : undefined}
            disabled={state.status === 'checking'}
            onClick={() => void state.check({ manual: true })}
          >
            {t('updates.check')}
          </Button>
        )}
      </div>
      {state.available && running && !busy && (
        <p className="app-updates__note" data-tone="warn">
          {t('updates.waitForAnswer')}
        </p>
      )}
      {state.installError && !busy && (
        <p className="app-updates__note" data-tone="error">
          {t('updates.failedWith', { message: state.installError })}
        </p>
      )}
      {state.status === 'error' && state.error && (
        <p className="app-updates__note" data-tone="error">
          {state.error}
        </p>
      )}
    </SettingsBlock>
  );
}
