import { ChevronDown, ChevronRight, LogIn, LogOut, RefreshCw, Trash2, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { computeCancel } from '../../bridge/commands';
import { formatSize, machineChips, type Probe } from '../../core/computeFormats';
import type { DatedProbe } from '../../core/probeResults';
import { useSshStore } from '../../stores/ssh';
import { showErrorToast, showSuccessToast } from '../../stores/toasts';
import { Button } from '../../ui/Button/Button';
import { useCheckedAge } from '../../hooks/sessionTitle';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';

export interface Machine {
  host: string;
  label: string | null;
  caps: unknown;
}

export interface Job {
  id: string;
  state: string;
  time: string;
  partition: string;
  name: string;
}

export type ProbeState = 'loading' | DatedProbe<Probe>;
export type JobsState = 'unavailable' | Job[];

type Translate = (key: string, options?: Record<string, unknown>) => string;

/** What the row says of a machine after its last probe. */
export function machineState(
  probe: 'loading' | Probe | undefined,
  signedIn: boolean,
  sharingSupported: boolean | null,
  t: Translate,
): string {
  if (probe === undefined || probe === 'loading') return t('compute.checking');
  if (probe.reachable)
    return [...(signedIn ? [t('compute.signedIn')] : []), ...machineChips(probe, t)].join(' · ');
  if (probe.needs_sign_in)
    return sharingSupported === false ? t('compute.needsSharing') : t('compute.signInRequired');
  return probe.message || t('compute.unreachable');
}

function UsageLines({ probe }: { probe: Probe }) {
  const { t } = useTranslation('settings');
  const lines: [string, string][] = [];
  if (probe.load1 != null && probe.cores != null)
    lines.push([
      t('compute.cpuLoad'),
      `${probe.load1.toFixed(2)} / ${t('compute.cores', { count: probe.cores })}`,
    ]);
  if (probe.mem_total_bytes != null)
    lines.push([
      t('compute.memory'),
      `${formatSize(probe.mem_total_bytes - (probe.mem_avail_bytes ?? 0))} / ${formatSize(probe.mem_total_bytes)}`,
    ]);
  for (const gpu of probe.gpus ?? []) {
    const gb = (mib: number | null | undefined) => (mib == null ? '?' : Math.round(mib / 1024));
    lines.push([
      gpu.name,
      `${gpu.util_pct ?? 0}% · ${gb(gpu.mem_used_mib)} / ${gb(gpu.mem_total_mib)} GB`,
    ]);
  }
  if (probe.disk_free_bytes != null)
    lines.push([
      t('compute.disk'),
      `${t('compute.free', { size: formatSize(probe.disk_free_bytes) })} / ${formatSize(probe.disk_total_bytes)}`,
    ]);
  return (
    <dl className="machine-usage">
      {lines.map(([name, value]) => (
        <div key={name}>
          <dt>{name}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

const stateTone = (state: string) =>
  state === 'RUNNING' ? 'ok' : state === 'PENDING' ? 'warn' : 'muted';

function JobList({
  host,
  jobs,
  onChanged,
}: {
  host: string;
  jobs: JobsState | undefined;
  onChanged: () => void;
}) {
  const { t } = useTranslation('settings');
  if (jobs === undefined) return <p className="machine-jobs__note">{t('compute.readingQueue')}</p>;
  if (jobs === 'unavailable')
    return <p className="machine-jobs__note">{t('compute.queueUnavailable')}</p>;
  if (jobs.length === 0) return <p className="machine-jobs__note">{t('compute.noJobs')}</p>;
  const cancel = async (id: string) => {
    try {
      await computeCancel(host, id);
    } catch (error) {
      showErrorToast(`${t('compute.cancelFailed', { id })}: ${errorText(error)}`);
      return;
    }
    showSuccessToast(t('compute.jobCanceled', { id }));
    onChanged();
  };
  return (
    <table className="machine-jobs">
      <tbody>
        {jobs.map((job) => (
          <tr key={job.id}>
            <td className="machine-jobs__id">{job.id}</td>
            <td>
              <span className="machine-chip" data-tone={stateTone(job.state)}>
                {job.state}
              </span>
            </td>
            <td className="machine-jobs__name">{job.name}</td>
            <td className="machine-jobs__time">{job.time}</td>
            <td className="machine-jobs__partition">{job.partition}</td>
            <td>
              <IconButton
                size="sm"
                label={t('compute.cancelJob', { id: job.id })}
                icon={<X />}
                onClick={() => void cancel(job.id)}
              />
            </td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function MachineRow({
  machine,
  probe,
  jobs,
  expanded,
  now,
  onToggle,
  onProbe,
  onRemove,
  onJobsChanged,
}: {
  machine: Machine;
  probe: ProbeState | undefined;
  jobs: JobsState | undefined;
  expanded: boolean;
  now: number;
  onToggle: () => void;
  onProbe: () => void;
  onRemove: () => void;
  onJobsChanged: () => void;
}) {
  const { t } = useTranslation('settings');
  const { host } = machine;
  const signedIn = useSshStore((state) => state.sessions[host]?.status === 'connected');
  const sharingSupported = useSshStore((state) => state.sharingSupported);
  const checkedAge = useCheckedAge();
  const taken = probe !== undefined && probe !== 'loading' ? probe : undefined;
  const found = taken?.probe;
  const checking = found === undefined;
  const reachable = !checking && found.reachable;
  const tone = checking ? 'idle' : reachable ? 'ok' : 'error';
  const needsSignIn = !checking && !found.reachable && found.needs_sign_in === true;
  const state = machineState(found, signedIn, sharingSupported, t);

  return (
    <li className="machine" data-expanded={expanded || undefined}>
      <div className="machine__row">
        <IconButton
          size="sm"
          label={expanded ? t('compute.collapse') : t('compute.expand')}
          icon={expanded ? <ChevronDown /> : <ChevronRight />}
          aria-expanded={expanded}
          onClick={onToggle}
        />
        <span className="machine__dot" data-tone={tone} aria-hidden />
        <div className="machine__text">
          <div className="machine__names">
            <span className="machine__name">{machine.label || host}</span>
            {machine.label && <span className="machine__host">{host}</span>}
          </div>
          <div className="machine__state" data-tone={needsSignIn ? 'warn' : undefined}>
            <span className="machine__state-text">{state}</span>
            {taken && <span className="machine__age">· {checkedAge(taken.at, now)}</span>}
          </div>
        </div>
        <div className="machine__controls">
          {needsSignIn && sharingSupported !== false && !signedIn && (
            <Button
              size="sm"
              icon={<LogIn />}
              onClick={() => void useSshStore.getState().connect(host)}
            >
              {t('compute.signIn')}
            </Button>
          )}
          {signedIn && (
            <Tooltip label={t('compute.signOutHint')}>
              <Button
                size="sm"
                variant="ghost"
                icon={<LogOut />}
                onClick={() => void useSshStore.getState().disconnect(host)}
              >
                {t('compute.signOut')}
              </Button>
            </Tooltip>
          )}
          <IconButton
            size="sm"
            label={t('compute.reprobe')}
            icon={<RefreshCw className={checking ? 'status-bar__spin' : undefined} />}
            disabled={checking}
            onClick={onProbe}
          />
          <Tooltip label={t('compute.removeHint')}>
            <Button size="sm" variant="ghost" icon={<Trash2 />} onClick={onRemove}>
              {t('compute.remove')}
            </Button>
          </Tooltip>
        </div>
      </div>
      {expanded && reachable && (
        <div className="machine__details">
          {found.slurm ? (
            <JobList host={host} jobs={jobs} onChanged={onJobsChanged} />
          ) : (
            <UsageLines probe={found} />
          )}
        </div>
      )}
    </li>
  );
}
