import { Network } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { listeningPorts, openExternal } from '../../bridge/commands';
import { useSessionStore } from '../../stores/session';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { StatusPopover } from './StatusPopover';
import { POLL_EVERY_MS } from './pollPeriod';
import { usePolling } from './usePolling';

interface ListeningPort {
  port: number;
  pid: number;
  command: string;
  public: boolean;
}

/** TCP ports on which something the application started listens. */
export function PortsItem() {
  const { t } = useTranslation('nav');
  const [ports, setPorts] = useState<ListeningPort[] | null>(null);

  const poll = (alive: () => boolean) => {
    listeningPorts().then(
      (answer) => alive() && Array.isArray(answer) && setPorts(answer as ListeningPort[]),
      () => undefined,
    );
  };
  // The agent server starts well after the bar, and again on another port when its folder
  // changes: a list from before then lacks it until the next minute's look.
  const agentServer = useSessionStore((state) =>
    state.status === 'ready' ? state.serverUrl : null,
  );
  usePolling(poll, POLL_EVERY_MS, agentServer);
  if (!ports) return null;

  return (
    <StatusPopover
      onOpenChange={(open) => open && poll(() => true)}
      trigger={
        <button type="button" className="status-bar__item">
          <Network className="status-bar__icon" aria-hidden />
          <span>{t('statusBar.ports.count', { count: ports.length })}</span>
        </button>
      }
      title={t('statusBar.ports.title')}
    >
      {ports.length === 0 ? (
        <p className="status-popover__empty">{t('statusBar.ports.empty')}</p>
      ) : (
        <ul className="status-list">
          {ports.map((port) => {
            const url = `http://localhost:${port.port}`;
            return (
              <li key={`${port.port}:${port.pid}`}>
                <Tooltip label={t('statusBar.ports.open', { url })}>
                  <button
                    type="button"
                    className="status-list__row status-list__button"
                    onClick={() => openExternal(url)}
                  >
                    <span className="status-list__port">{port.port}</span>
                    <span className="status-list__name">{port.command}</span>
                    {port.public && (
                      <span className="status-badge status-badge--warn">
                        {t('statusBar.ports.public')}
                      </span>
                    )}
                  </button>
                </Tooltip>
              </li>
            );
          })}
        </ul>
      )}
    </StatusPopover>
  );
}
