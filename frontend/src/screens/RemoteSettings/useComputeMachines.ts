// The user's machines and what is known of each: its probe, its SLURM queue, whether it is open.
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import {
  computeJobs,
  computeMachines,
  computeProbe,
  listSshHosts,
  removeComputeMachine,
} from '../../bridge/commands';
import type { Probe } from '../../core/computeFormats';
import { generationOf } from '../../core/probeResults';
import { useSshStore } from '../../stores/ssh';
import { showErrorToast } from '../../stores/toasts';
import type { Job, JobsState, Machine, ProbeState } from './MachineRow';

const asMachines = (answer: unknown): Machine[] =>
  Array.isArray(answer)
    ? (answer as Machine[]).filter((machine) => typeof machine?.host === 'string')
    : [];

export function useComputeMachines() {
  const { t } = useTranslation('settings');
  const [suggestions, setSuggestions] = useState<string[]>([]);
  const [machines, setMachines] = useState<Machine[]>([]);
  const [probes, setProbes] = useState<Record<string, ProbeState>>({});
  const [jobs, setJobs] = useState<Record<string, JobsState>>({});
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const shown = useRef(true);
  // The last probe asked for each host: an earlier one's late answer is not the current one. A
  // host whose connection came or went is probed again at once, so an answer taken over the
  // former connection is always an earlier one's.
  const asked = useRef(new Map<string, number>());
  const requests = useRef(0);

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
    const request = ++requests.current;
    asked.current.set(host, request);
    setProbes((all) => ({ ...all, [host]: 'loading' }));
    let result: Probe;
    try {
      result = ((await computeProbe(host)) as Probe | null) ?? { reachable: false };
    } catch (error) {
      result = { reachable: false, message: errorText(error) };
    }
    if (!shown.current || asked.current.get(host) !== request) return;
    setProbes((all) => ({ ...all, [host]: { probe: result, at: Date.now() } }));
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

  // A host signed in or out: what was found over its former connection no longer holds, so it is
  // probed again over the present one.
  useEffect(
    () =>
      useSshStore.subscribe(({ generations }, previous) => {
        if (generations === previous.generations) return;
        for (const host of Object.keys(generations))
          if (generations[host] !== generationOf(previous.generations, host)) void probe(host);
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one subscription while shown
    [],
  );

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
  return {
    suggestions,
    machines,
    probes,
    jobs,
    expanded,
    loadJobs,
    probe,
    loadMachines,
    remove,
    toggle,
  };
}
