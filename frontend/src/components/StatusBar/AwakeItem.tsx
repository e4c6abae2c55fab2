import { Coffee } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { awakeHold } from '../../bridge/commands';
import { awakeWanted, readAwakeMode, type AwakeMode } from '../../core/statusFormats';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../../core/storageKeys';
import { useSessionStore } from '../../stores/session';
import { someRunning } from '../../stores/updates';
import { StatusPopover } from './StatusPopover';

const MODES: readonly AwakeMode[] = ['on', 'auto', 'off'];

/** Keeps the computer from sleeping: always, while an agent works, or never. */
export function AwakeItem() {
  const { t } = useTranslation('nav');
  const [mode, setMode] = useState<AwakeMode>(() =>
    readAwakeMode(readKey(pageStorage(), STORAGE_KEYS.awakeMode)),
  );
  const anyRunning = useSessionStore(someRunning);
  const wanted = awakeWanted(mode, anyRunning);
  // What the hold last answered: a hold that failed is not shown as active.
  const [failure, setFailure] = useState<{ for: boolean; error: string } | null>(null);
  const failed = failure?.for === wanted ? failure.error : null;
  const awake = wanted && failed === null;

  useEffect(() => {
    let current = true;
    awakeHold(wanted).then(
      () => current && setFailure(null),
      (error: unknown) => current && setFailure({ for: wanted, error: errorText(error) }),
    );
    return () => {
      current = false;
    };
  }, [wanted]);

  const choose = (next: AwakeMode) => {
    setMode(next);
    writeKey(pageStorage(), STORAGE_KEYS.awakeMode, next);
  };
  const modeName = t(`statusBar.awake.${mode}`);

  return (
    <StatusPopover
      trigger={
        <button
          type="button"
          className="status-bar__item"
          data-active={awake || undefined}
          aria-label={`${t('statusBar.awake.title')} — ${modeName}`}
        >
          <Coffee className="status-bar__icon" aria-hidden />
          <span>{modeName}</span>
          {/* Only while awake: an empty ring beside the mode's name read as a letter ("Off o"). */}
          {awake && <span className="status-bar__dot" data-filled aria-hidden />}
        </button>
      }
      title={t('statusBar.awake.title')}
      note={
        failed !== null
          ? t('statusBar.awake.failed', { message: failed })
          : awake
            ? t('statusBar.awake.active')
            : t('statusBar.awake.inactive')
      }
    >
      <div
        className="status-awake__modes"
        role="radiogroup"
        aria-label={t('statusBar.awake.title')}
      >
        {MODES.map((option) => (
          <button
            key={option}
            type="button"
            role="radio"
            aria-checked={mode === option}
            className="status-usage__mode"
            onClick={() => choose(option)}
          >
            <span className="status-usage__mode-name">{t(`statusBar.awake.${option}`)}</span>
            <span className="status-usage__mode-hint">{t(`statusBar.awake.${option}Hint`)}</span>
          </button>
        ))}
      </div>
    </StatusPopover>
  );
}
