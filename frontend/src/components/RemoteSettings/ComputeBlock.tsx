import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import {
  addComputeMachine,
  computeJobs,
  computeMachines,
  computeProbe,
  listSshHosts,
  removeComputeMachine,
} from '../../bridge/commands';
import type { Probe } from '../../core/computeFormats';
import { useSshStore, type SshSession } from '../../stores/ssh';
import { showErrorToast } from '../../stores/toasts';
import { Button } from '../Button/Button';
import { MachineRow, type Job, type JobsState, type Machine, type ProbeState } from './MachineRow';
import { SettingsBlock } from '../Settings/SettingsBlocks';

const asMachines = (answer: unknown): Machine[] =>
  Array.isArray(answer)
    ? (answer as Machine[]).filter((machine) => typeof machine?.host === 'string')
    : [];

const connectedHosts = (sessions: Record<string, SshSession>) =>
  Object.values(sessions)
    .filter((session) => session.status === 'connected')
    .map((session) => session.host)
    .sort();

/** The user's own servers: added by ssh host, probed, with their SLURM queue. */
export function ComputeBlock() {
  const { t } = useTranslation('settings');
  const [suggestions, setSuggestions] = useState<string[]>([]);
  const [machines, setMachines] = useState<Machine[]>([]);
  const [probes, setProbes] = useState<Record<string, ProbeState>>({});
  const [jobs, setJobs] = useState<Record<string, JobsState>>({});
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [hostText, setHostText] = useState('');
  const [adding, setAdding] = useState(false);
  const [addError, setAddError] = useState<string | null>(null);
  const shown = useRef(true);

  const loadJobs = async (host: string) => {
    try {
      const list = await computeJobs(host);
      if (shown.current)
        setJobs((all) => ({ ...all, [host]: Array.isArray(list) ? (list as Job[]) : [] }));
    } catch {
      if (shown.current) setJobs((all) => ({ ...all, [host]: 'unavailable' }));
    }
  };

  const probe = async (host: string) => {
    setProbes((all) => ({ ...all, [host]: 'loading' }));
    let result: Probe;
    try {
      result = ((await computeProbe(host)) as Probe | null) ?? { reachable: false };
    } catch (error) {
      result = { reachable: false, message: errorText(error) };
    }
    if (!shown.current) return;
    setProbes((all) => ({ ...all, [host]: result }));
    const ssh = useSshStore.getState();
    // A shared connection that now asks for a sign-in again is of no use any more.
    if (result.needs_sign_in && ssh.sessions[host]) void ssh.disconnect(host);
    if (result.reachable && result.slurm) {
      setExpanded((open) => new Set(open).add(host));
      void loadJobs(host);
    }
  };

  // A list that cannot be read counts as no machines.
  const loadMachines = () =>
    computeMachines()
      .then(asMachines, () => [])
      .then((list) => {
        if (!shown.current) return;
        setMachines(list);
        for (const machine of list) void probe(machine.host);
      });

  useEffect(() => {
    shown.current = true;
    listSshHosts().then(
      (hosts) => shown.current && Array.isArray(hosts) && setSuggestions(hosts.map(String)),
      () => undefined,
    );
    void loadMachines();
    return () => {
      shown.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once when shown
  }, []);

  // A host signed in or out: what it offers may have changed.
  useEffect(
    () =>
      useSshStore.subscribe((state, previous) => {
        const now = connectedHosts(state.sessions);
        if (now.join('\n') === connectedHosts(previous.sessions).join('\n')) return;
        for (const host of now) void probe(host);
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one subscription while shown
    [],
  );

  const add = async () => {
    const host = hostText.trim();
    if (!host || adding) return;
    setAdding(true);
    setAddError(null);
    try {
      await addComputeMachine(host);
      setHostText('');
      await loadMachines();
    } catch (error) {
      setAddError(errorText(error));
    } finally {
      setAdding(false);
    }
  };

  const remove = async (host: string) => {
    try {
      await removeComputeMachine(host);
      setMachines((list) => list.filter((machine) => machine.host !== host));
    } catch (error) {
      showErrorToast(`${t('compute.removeFailed')}: ${errorText(error)}`);
    }
  };

  const toggle = (host: string) =>
    setExpanded((open) => {
      const next = new Set(open);
      if (!next.delete(host)) next.add(host);
      return next;
    });

  return (
    <SettingsBlock title={t('compute.title')} hint={t('compute.hint')}>
      {machines.length === 0 ? (
        <p className="settings-block__empty">{t('compute.empty')}</p>
      ) : (
        <ul className="machine-list">
          {machines.map((machine) => (
            <MachineRow
              key={machine.host}
              machine={machine}
              probe={probes[machine.host]}
              jobs={jobs[machine.host]}
              expanded={expanded.has(machine.host)}
              onToggle={() => toggle(machine.host)}
              onProbe={() => void probe(machine.host)}
              onRemove={() => void remove(machine.host)}
              onJobsChanged={() => void loadJobs(machine.host)}
            />
          ))}
        </ul>
      )}
      <form
        className="machine-add"
        onSubmit={(event) => {
          event.preventDefault();
          void add();
        }}
      >
        <input
          className="machine-add__field"
          list="compute-host-suggestions"
          value={hostText}
          aria-label={t('compute.hostLabel')}
          placeholder={
            suggestions.length > 0
              ? t('compute.placeholderHosts', { count: suggestions.length })
              : t('compute.placeholder')
          }
          autoComplete="off"
          spellCheck={false}
          onChange={(event) => setHostText(event.target.value)}
        />
        <datalist id="compute-host-suggestions">
          {suggestions.map((host) => (
            <option key={host} value={host} />
          ))}
        </datalist>
        <Button type="submit" variant="primary" size="sm" disabled={adding || !hostText.trim()}>
          {adding ? t('compute.adding') : t('compute.add')}
        </Button>
      </form>
      {addError && (
        <p className="machine-add__error" role="alert">
          {addError}
        </p>
      )}
    </SettingsBlock>
  );
}
