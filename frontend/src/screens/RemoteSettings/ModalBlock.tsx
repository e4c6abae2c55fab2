import { RefreshCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { modalStatus } from '../../bridge/commands';
import { Button } from '../../ui/Button/Button';
import { Spinner } from '../../ui/Spinner/Spinner';
import { SettingsBlock } from '../Settings/SettingsBlocks';

interface ModalStatus {
  installed: boolean;
  version?: string | null;
  authenticated: boolean;
  hint?: string | null;
}

/** Whether the Modal command-line tool is there and signed in. */
export function ModalBlock() {
  const { t } = useTranslation('settings');
  const [status, setStatus] = useState<ModalStatus | null>(null);
  const [reading, setReading] = useState(true);

  // A status that cannot be read counts as none.
  const fetchStatus = () =>
    modalStatus()
      .then(
        (answer) => (answer as ModalStatus | null) ?? null,
        () => null,
      )
      .then((answer) => {
        setStatus(answer);
        setReading(false);
      });
  const read = () => {
    setReading(true);
    void fetchStatus();
  };
  useEffect(() => void fetchStatus(), []);

  const ready = !!status?.installed && status.authenticated;
  const tone = ready ? 'ok' : status?.installed ? 'warn' : 'idle';
  const text = ready
    ? [t('modal.ready'), status.version].filter(Boolean).join(' · ')
    : status?.installed
      ? t('modal.notAuthenticated')
      : t('modal.notInstalled');

  return (
    <SettingsBlock
      title={t('modal.title')}
      hint={t('modal.hint')}
      action={
        <Button
          size="sm"
          variant="ghost"
          icon={reading ? <Spinner size={12} /> : <RefreshCw />}
          disabled={reading}
          onClick={() => void read()}
        >
          {t('modal.recheck')}
        </Button>
      }
    >
      <div className="modal-status">
        <span className="machine__dot" data-tone={tone} aria-hidden />
        <span className="modal-status__text">{text}</span>
      </div>
      {status?.hint && <p className="settings-block__note">{status.hint}</p>}
      {ready && (
        <p className="settings-block__note">
          {t('modal.askBefore')} <code>modal-run</code> {t('modal.askAfter')}
        </p>
      )}
    </SettingsBlock>
  );
}
