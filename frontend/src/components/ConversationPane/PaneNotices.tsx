import { Loader2, Plug, TriangleAlert } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import type { StartStep } from '../../agent/connectionTypes';
import { Button } from '../../ui/Button/Button';
import { StartingAgent } from './StartingAgent';

const STARTING_SLOWLY_MS = 6000;

function useStartingSlowly(connecting: boolean): boolean {
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    if (!connecting) return;
    const timer = setTimeout(() => setSlow(true), STARTING_SLOWLY_MS);
    return () => {
      clearTimeout(timer);
      setSlow(false);
    };
  }, [connecting]);
  return connecting && slow;
}

interface PaneNoticesProps {
  connected: boolean;
  connecting: boolean;
  focused: boolean;
  firstStart: StartStep | null;
  error: string | null;
  serverUrl: string;
  onConnect: () => void;
}

/** The cards above the thread: no agent server, a slow or first start, and the last error. */
export function PaneNotices({
  connected,
  connecting,
  focused,
  firstStart,
  error,
  serverUrl,
  onConnect,
}: PaneNoticesProps) {
  const { t } = useTranslation('session');
  const slow = useStartingSlowly(connecting);
  return (
    <>
      {!connected && !connecting && (
        <div className="conversation-pane__card">
          <Plug />
          <div>
            <h3>{t('live.runtime.title')}</h3>
            <p>
              {t('live.runtime.bodyPrefix')} <code>opencode serve</code>{' '}
              {t('live.runtime.bodySuffix')}
            </p>
            <p className="conversation-pane__muted">{serverUrl}</p>
          </div>
          <Button size="sm" onClick={onConnect}>
            {t('live.connect')}
          </Button>
        </div>
      )}
      {focused && firstStart && <StartingAgent step={firstStart} />}
      {focused && slow && !firstStart && (
        <div className="conversation-pane__card">
          <Loader2 className="spin" />
          <div>
            <h3>{t('live.starting.title')}</h3>
            <p>{runMode.browserMode ? t('live.starting.bodyWeb') : t('live.starting.body')}</p>
          </div>
        </div>
      )}
      {focused && error && (
        <div className="conversation-pane__error" role="alert">
          <TriangleAlert />
          <span>{error}</span>
        </div>
      )}
    </>
  );
}
