import { useTranslation } from 'react-i18next';
import { useNow } from '../../components/Conversation/useThrottled';
import { MachineAddForm } from './MachineAddForm';
import { MachineRow } from './MachineRow';
import { SettingsBlock } from '../Settings/SettingsBlocks';
import { useComputeMachines } from './useComputeMachines';

/** The user's own servers: added by ssh host, probed, with their SLURM queue. */
export function ComputeBlock() {
  const { t } = useTranslation('settings');
  const compute = useComputeMachines();
  const { machines, probes, jobs, expanded } = compute;
  // Ages read in minutes: a tick every half minute keeps them right.
  const now = useNow(true, 30_000);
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
              now={now}
              onToggle={() => compute.toggle(machine.host)}
              onProbe={() => void compute.probe(machine.host)}
              onRemove={() => void compute.remove(machine.host)}
              onJobsChanged={() => void compute.loadJobs(machine.host)}
            />
          ))}
        </ul>
      )}
      <MachineAddForm suggestions={compute.suggestions} onAdded={compute.loadMachines} />
    </SettingsBlock>
  );
}
