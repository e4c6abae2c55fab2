import { useTranslation } from 'react-i18next';
import { useSessionStore } from '../../stores/session';
import { Spinner } from '../../ui/Spinner/Spinner';

/**
 * Whether the conversation list can be trusted: nothing when all is well, a spinner while
 * connecting or loading, an alert with Retry when it failed.
 */
export function ConnectionStatusRow({
  listStatus,
  onReload,
}: {
  /** The list this row speaks for; the sidebar's is the session store's. */
  listStatus?: 'idle' | 'loading' | 'ready' | 'error';
  onReload?: () => void;
}) {
  const { t } = useTranslation('nav');
  const connection = useSessionStore((state) => state.status);
  const storeList = useSessionStore((state) => state.sessionsStatus);
  const list = listStatus ?? storeList;
  const reload = onReload ?? (() => void useSessionStore.getState().refreshSessions());
  const retry = () => {
    if (connection === 'ready') reload();
    else void useSessionStore.getState().connectRetry();
  };

  if (connection === 'offline' || connection === 'error')
    return (
      <Alert text={t('connection.unavailable')} retry={retry} retryLabel={t('connection.retry')} />
    );
  if (connection !== 'ready') return <Busy text={t('connection.connecting')} />;
  if (list === 'error')
    return (
      <Alert text={t('connection.loadFailed')} retry={retry} retryLabel={t('connection.retry')} />
    );
  if (list === 'loading') return <Busy text={t('connection.loading')} />;
  return null;
}

function Busy({ text }: { text: string }) {
  return (
    <p className="connection-row" role="status">
      <Spinner size={12} />
      {text}
    </p>
  );
}

function Alert({
  text,
  retry,
  retryLabel,
}: {
  text: string;
  retry: () => void;
  retryLabel: string;
}) {
  return (
    <div className="connection-row connection-row--alert" role="alert">
      <span>{text}</span>
      <button type="button" className="connection-row__retry" onClick={retry}>
        {retryLabel}
      </button>
    </div>
  );
}
