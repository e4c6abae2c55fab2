import { Cpu, SquareTerminal, Atom, AppWindow } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { systemResources } from '../../bridge/commands';
import { leaves } from '../../core/layoutTree';
import { formatMemory } from '../../core/statusFormats';
import { useLayoutStore } from '../../stores/layout';
import { StatusPopover } from './StatusPopover';
import { POLL_EVERY_MS } from './pollPeriod';
import { usePolling } from './usePolling';

interface ResourceGroup {
  kind: string;
  id: string;
  label?: string | null;
  memoryBytes: number;
  processCount: number;
}

interface ResourceReport {
  memoryBytes: number;
  processCount: number;
  groups: ResourceGroup[];
}

const isReport = (value: unknown): value is ResourceReport =>
  !!value && typeof value === 'object' && Array.isArray((value as ResourceReport).groups);

/** A kernel's id without its prefix and folders: "kernel:/a/b/analysis" reads "analysis". */
export function kernelName(id: string): string {
  const afterPrefix = id.includes(':') ? id.slice(id.indexOf(':') + 1) : id;
  return afterPrefix.slice(afterPrefix.lastIndexOf('/') + 1);
}

/** Memory and processes of everything the application started. */
export function ResourcesItem() {
  const { t } = useTranslation('nav');
  const [report, setReport] = useState<ResourceReport | null>(null);
  const groups = useLayoutStore((state) => state.groups);

  const poll = (alive: () => boolean) => {
    systemResources().then(
      (answer) => alive() && isReport(answer) && setReport(answer),
      () => undefined,
    );
  };
  usePolling(poll, POLL_EVERY_MS);
  if (!report) return null;

  const terminalName = (group: ResourceGroup) => {
    for (const screen of groups) {
      const pane = leaves(screen.tree).find((leaf) => leaf.id === group.id);
      if (pane?.content?.kind === 'terminal' && pane.content.name) return pane.content.name;
    }
    return group.label || t('statusBar.resources.terminal');
  };
  const row = (group: ResourceGroup) => {
    if (group.kind === 'terminal') return { icon: <SquareTerminal />, name: terminalName(group) };
    if (group.kind === 'kernel') return { icon: <Atom />, name: kernelName(group.id) };
    return { icon: <AppWindow />, name: t('statusBar.resources.app') };
  };
  const memory = formatMemory(report.memoryBytes);

  return (
    <StatusPopover
      onOpenChange={(open) => open && poll(() => true)}
      trigger={
        <button type="button" className="status-bar__item">
          <Cpu className="status-bar__icon" aria-hidden />
          <span>{memory}</span>
          <span aria-hidden>·</span>
          <span>{report.processCount}</span>
        </button>
      }
      title={t('statusBar.resources.title')}
      note={`${memory} · ${t('statusBar.resources.processes', { count: report.processCount })}`}
      footer={t('statusBar.resources.footer')}
    >
      <ul className="status-list">
        {report.groups.map((group) => {
          const { icon, name } = row(group);
          return (
            <li key={`${group.kind}:${group.id}`} className="status-list__row">
              <span className="status-list__icon" aria-hidden>
                {icon}
              </span>
              <span className="status-list__name">{name}</span>
              <span className="status-list__figure">{formatMemory(group.memoryBytes)}</span>
            </li>
          );
        })}
      </ul>
    </StatusPopover>
  );
}
