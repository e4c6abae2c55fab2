import { Server } from 'lucide-react';
import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { computeProbe, listSshHosts, sshSessions } from '../../bridge/commands';
import {
  generationOf,
  isFresh,
  nextGenerations,
  onPresentConnection,
  type ConnectionProbe,
  type Generations,
} from '../../core/probeResults';
import { hostSummary, type HostProbe } from '../../core/statusFormats';
import { useLayoutStore } from '../../stores/layout';
import { useNow } from '../Conversation/useThrottled';
import { useCheckedAge } from '../../hooks/sessionTitle';
import { Spinner } from '../../ui/Spinner/Spinner';
import { StatusPopover } from './StatusPopover';
import { POLL_EVERY_MS } from './pollPeriod';
import { usePolling } from './usePolling';

type HostState = 'probing' | HostProbe;

interface Links {
  connected: Set<string>;
  generations: Generations;
}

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

/**
 * Whether pointing at a host probes it: not while its probe runs, nor while its last answer is
 * fresh and was taken over its present connection.
 */
export function wantsProbe(
  state: 'probing' | ConnectionProbe<HostProbe> | undefined,
  generation: number,
  now: number,
): boolean {
  if (state === undefined) return true;
  if (state === 'probing') return false;
  return state.generation !== generation || !isFresh(state, now);
}

type HostProbes = Record<string, 'probing' | ConnectionProbe<HostProbe>>;

/** The popover's rows; their ages are read against a clock that runs while they are shown. */
function HostRows({
  hosts,
  links: { connected, generations },
  probes,
  onPoint,
}: {
  hosts: string[];
  links: Links;
  probes: HostProbes;
  onPoint: (host: string) => void;
}) {
  const { t } = useTranslation('nav');
  const checkedAge = useCheckedAge();
  const now = useNow(true, 30_000);
  const openShell = (host: string) =>
    useLayoutStore
      .getState()
      .openContentPane({ kind: 'terminal', name: host, command: `ssh ${host}` }, 'row');
  return (
    <ul className="status-list status-list--hosts">
      {orderHosts(hosts, connected).map((host) => {
        const state = probes[host];
        // An answer from before the host's connection came or went is not shown at all.
        const taken =
          state && state !== 'probing' && onPresentConnection(state, generations, host)
            ? state
            : undefined;
        const shown: HostState | undefined = state === 'probing' ? state : taken?.probe;
        return (
          <li key={host}>
            <button
              type="button"
              className="status-list__row status-list__button status-host"
              data-stale={(taken && !isFresh(taken, now)) || undefined}
              aria-label={t('statusBar.hosts.open', { host })}
              onPointerEnter={() => onPoint(host)}
              onFocus={() => onPoint(host)}
              onClick={() => openShell(host)}
            >
              <span className="status-host__dot" data-tone={hostDot(shown, connected.has(host))} />
              <span className="status-host__text">
                <span className="status-host__name">
                  {host}
                  {state === 'probing' && <Spinner size={11} />}
                </span>
                {taken && (
                  <span className="status-host__summary">
                    {[hostSummary(taken.probe, t), checkedAge(taken.at, now)]
                      .filter(Boolean)
                      .join(' · ')}
                  </span>
                )}
              </span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

/** The machines of the user's ssh configuration; a click opens a shell on one. */
export function HostsItem() {
  const { t } = useTranslation('nav');
  const [hosts, setHosts] = useState<string[] | null>(null);
  const [links, setLinks] = useState<Links>({ connected: new Set(), generations: {} });
  const [probes, setProbes] = useState<HostProbes>({});
  // The pointer and the focus can both reach a row before the state above says it is probing.
  const probing = useRef(new Set<string>());

  const poll = (stillShown: () => boolean) => {
    listSshHosts().then(
      (answer) => stillShown() && Array.isArray(answer) && setHosts(answer.map(String)),
      () => undefined,
    );
    sshSessions().then(
      (answer) => {
        if (!stillShown() || !Array.isArray(answer)) return;
        const sessions = answer as { host?: string; status?: string }[];
        const present = new Set(
          sessions.filter((s) => s.status === 'connected').map((s) => String(s.host)),
        );
        setLinks((before) => ({
          connected: present,
          generations: nextGenerations(before.generations, before.connected, present),
        }));
      },
      () => undefined,
    );
  };
  usePolling(poll, POLL_EVERY_MS);

  if (!hosts) return null;

  // A host is probed when the user points at it, and again only once its answer has aged or its
  // connection has come or gone since.
  const probe = (host: string) => {
    const generation = generationOf(links.generations, host);
    if (probing.current.has(host) || !wantsProbe(probes[host], generation, Date.now())) return;
    probing.current.add(host);
    setProbes((current) => ({ ...current, [host]: 'probing' }));
    const settle = (probe: HostProbe) => {
      probing.current.delete(host);
      setProbes((current) => ({ ...current, [host]: { probe, at: Date.now(), generation } }));
    };
    computeProbe(host).then(
      (answer) => settle((answer as HostProbe) ?? UNREACHABLE),
      () => settle(UNREACHABLE),
    );
  };
  const anyConnected = hosts.some((host) => links.connected.has(host));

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
        <HostRows hosts={hosts} links={links} probes={probes} onPoint={probe} />
      )}
    </StatusPopover>
  );
}
