import {
  Bot,
  Brain,
  Cable,
  Cloud,
  FolderOpen,
  Globe,
  MonitorSmartphone,
  MousePointer2,
  NotebookPen,
  Palette,
  Play,
  Server,
  Shield,
  SlidersHorizontal,
} from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation } from 'react-router';
import { runMode } from '../../bridge/runMode';

interface Entry {
  key: string;
  to: string;
  icon: ReactNode;
  desktopOnly?: boolean;
}

const SPACES: { group: string; entries: Entry[] }[] = [
  {
    group: 'knowledge',
    entries: [{ key: 'memory', to: '/settings/memory', icon: <Brain />, desktopOnly: true }],
  },
  {
    group: 'connections',
    entries: [
      { key: 'connectors', to: '/settings/connectors', icon: <Cable />, desktopOnly: true },
    ],
  },
  {
    group: 'tools',
    entries: [
      { key: 'browser', to: '/settings/browser', icon: <Globe />, desktopOnly: true },
      { key: 'computer', to: '/settings/computer', icon: <MousePointer2 />, desktopOnly: true },
      { key: 'compute', to: '/settings/compute', icon: <Cloud />, desktopOnly: true },
    ],
  },
  {
    group: 'workspace',
    entries: [
      { key: 'files', to: '/files', icon: <FolderOpen /> },
      { key: 'notebooks', to: '/notebooks', icon: <NotebookPen />, desktopOnly: true },
      { key: 'runs', to: '/runs', icon: <Play /> },
    ],
  },
];

const SETTINGS: Entry[] = [
  { key: 'general', to: '/settings/general', icon: <SlidersHorizontal /> },
  { key: 'appearance', to: '/settings/appearance', icon: <Palette /> },
  { key: 'models', to: '/settings/models', icon: <Bot /> },
  { key: 'runtime', to: '/settings/runtime', icon: <Server />, desktopOnly: true },
  { key: 'remote', to: '/settings/remote', icon: <MonitorSmartphone />, desktopOnly: true },
  { key: 'privacy', to: '/settings/privacy', icon: <Shield /> },
];

const shown = (entry: Entry) => !(entry.desktopOnly && runMode.browserMode);

function NavEntry({ entry, label, active }: { entry: Entry; label: string; active: boolean }) {
  return (
    <Link to={entry.to} className="sidebar__entry" aria-current={active ? 'page' : undefined}>
      {entry.icon}
      <span>{label}</span>
    </Link>
  );
}

export function SpacesList() {
  const { t } = useTranslation('nav');
  const { pathname } = useLocation();
  return (
    <>
      {SPACES.map(({ group, entries }) => {
        const visible = entries.filter(shown);
        if (visible.length === 0) return null;
        return (
          <section key={group} className="sidebar__group">
            <h2 className="sidebar__heading">{t(`spaces.groups.${group}`)}</h2>
            {visible.map((entry) => (
              <NavEntry
                key={entry.key}
                entry={entry}
                label={t(`spaces.entries.${entry.key}`)}
                active={pathname === entry.to || pathname.startsWith(entry.to + '/')}
              />
            ))}
          </section>
        );
      })}
    </>
  );
}

export function SettingsList() {
  const { t } = useTranslation('nav');
  const { pathname } = useLocation();
  const segment = pathname.split('/')[2] ?? '';
  const current = SETTINGS.some((entry) => entry.key === segment) ? segment : 'general';
  return (
    <section className="sidebar__group">
      {SETTINGS.filter(shown).map((entry) => (
        <NavEntry
          key={entry.key}
          entry={entry}
          label={t(`settingsSections.${entry.key}`)}
          active={entry.key === current}
        />
      ))}
    </section>
  );
}
