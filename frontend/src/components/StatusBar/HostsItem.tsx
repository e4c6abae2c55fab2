import { Server } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { computeProbe, listSshHosts, sshSessions } from '../../bridge/commands';
import { hostSummary, type HostProbe } from '../../core/statusFormats';
import { useLayoutStore } from '../../stores/layout';
import { Spinner } from '../../ui/Spinner/Spinner';
import { StatusPopover } from './StatusPopover';
import { POLL_EVERY_MS } from './pollPeriod';
import { usePolling } from './usePolling';

type HostState = 'probing' | HostProbe;

const UNREACHABLE: HostProbe = { reachable: false };

/** Connected hosts first, otherwise in the order of the ssh configuration. */
export function orderHosts(hosts: string[], connected: Set<string>): string[] {
  return [
    ...hosts.filter((host) => connected.has(host)),
    ...hosts.filter((h) => !connected.has(h)),
  ];
}

export type HostDot = 'ok' | 'error' | 'idle';

export function hostDot(probe: HostState | undefined, connected: boolean): HostDot {
  if (probe === undefined || probe === 'probing') return connected ? 'ok' : 'idle';
  return probe.reachable ? 'ok' : 'error';
}

/** The machines of the user's ssh configuration; a click opens a shell on one. */
export function HostsItem() {
  const { t } = useTranslation('nav');
  const [hosts, setHosts] = useState<string[] | null>(null);
  const [connected, setConnected] = useState<Set<string>>(new Set());
  const [probes, setProbes] = useState<Record<string, HostState>>({});
  // Each host is probed at most once while the bar exists.
  const asked = useRef(new Set<string>());

  const poll = (stillShown: () => boolean) => {
    listSshHosts().then(
      (answer) => stillShown() && Array.isArray(answer) && setHosts(answer.map(String)),
      () => undefined,
    );
    sshSessions().then(
      (answer) => {
        if (!stillShown() || !Array.isArray(answer)) return;
        const sessions = answer as { host?: string; status?: string }[];
        setConnected(
          new Set(sessions.filter((s) => s.status === 'connected').map((s) => String(s.host))),
        );
      },
      () => undefined,
    );
  };
  usePolling(poll, POLL_EVERY_MS);

  if (!hosts) return null;

  const probe = (host: string) => {
    if (asked.current.has(host)) return;
    asked.current.add(host);
    setProbes((current) => ({ ...current, [host]: 'probing' }));
    computeProbe(host).then(
      (answer) =>
        setProbes((current) => ({ ...current, [host]: (answer as HostProbe) ?? UNREACHABLE })),
      () => setProbes((current) => ({ ...current, [host]: UNREACHABLE })),
    );
  };
  const openShell = (host: string) =>
    useLayoutStore
      .getState()
      .openContentPane({ kind: 'terminal', name: host, command: `ssh ${host}` }, 'row');
  const ordered = orderHosts(hosts, connected);
  const anyConnected = hosts.some((host) => connected.has(host));

  return (
    <StatusPopover
      onOpenChange={(open) => open && poll(() => true)}
      trigger={
        <button
          type="button"
          className="status-bar__item"
          data-connected={anyConnected || undefined}
        >
          <Server className="status-bar__icon status-bar__hosts-icon" aria-hidden />
          <span>{t('statusBar.hosts.count', { count: hosts.length })}</span>
        </button>
      }
      title={t('statusBar.hosts.title')}
      note={t('statusBar.hosts.note')}
    >
      {hosts.length === 0 ? (
        <p className="status-popover__empty">{t('statusBar.hosts.empty')}</p>
      ) : (
        <ul className="status-list status-list--hosts">
          {ordered.map((host) => {
            const state = probes[host];
            return (
              <li key={host}>
                <button
                  type="button"
                  className="status-list__row status-list__button status-host"
                  aria-label={t('statusBar.hosts.open', { host })}
                  onPointerEnter={() => probe(host)}
                  onFocus={() => probe(host)}
                  onClick={() => openShell(host)}
                >
                  <span
                    className="status-host__dot"
                    data-tone={hostDot(state, connected.has(host))}
                  />
                  <span className="status-host__text">
                    <span className="status-host__name">
                      {host}
                      {state === 'probing' && <Spinner size={11} />}
                    </span>
                    {state && state !== 'probing' && (
                      <span className="status-host__summary">{hostSummary(state, t)}</span>
                    )}
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </StatusPopover>
  );
}
