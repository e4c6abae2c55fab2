import './UpdateNotice.css';
import { X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { someRunning, useUpdateStore } from '../../stores/updates';
import { useSessionStore } from '../../stores/session';
import { Button } from '../../ui/Button/Button';
import { IconButton } from '../../ui/IconButton/IconButton';
import { isBusy, noticeLine, noticeShown } from './updateTexts';

/** The offer of a new version, in the lower right corner of the main window. */
export function UpdateNotice() {
  const { t } = useTranslation('settings');
  const state = useUpdateStore();
  const running = useSessionStore(someRunning);
  const shown = noticeShown(state);
  const busy = isBusy(state.status);

  return (
    <div className="update-notice-region" role="status" aria-live="polite">
      {shown && (
        <section className="update-notice" aria-label={t('updates.title')}>
          <header className="update-notice__header">
            <span className="update-notice__title">{t('updates.title')}</span>
            {!busy && (
              <IconButton
                size="sm"
                label={t('updates.later')}
                icon={<X />}
                onClick={() => state.dismiss()}
              />
            )}
          </header>
          <p className="update-notice__line">{noticeLine(state, t)}</p>
          {!busy && running && <p className="update-notice__wait">{t('updates.waitForAnswer')}</p>}
          {busy ? (
            <div
              className="update-notice__bar"
              data-indeterminate={state.progress === null || undefined}
            >
              <span
                style={state.progress === null ? undefined : { width: `${state.progress * 100}%` }}
              />
            </div>
          ) : (
            <footer className="update-notice__actions">
              <Button size="sm" variant="ghost" onClick={() => state.dismiss()}>
                {t('updates.later')}
              </Button>
              <Button
                size="sm"
                variant="primary"
                disabled={running}
                onClick={() => void state.install()}
              >
                {state.installError ? t('updates.tryAgain') : t('updates.update')}
              </Button>
            </footer>
          )}
        </section>
      )}
    </div>
  );
}
