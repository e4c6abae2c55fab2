import './Sidebar.css';
import { Blocks, LayoutGrid, PanelLeftClose, Settings } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { sidebarSection, type SidebarSection } from '../../core/sidebarModel';
import { usePreferencesStore } from '../../stores/preferences';
import { IconButton } from '../../ui/IconButton/IconButton';
import { KEEP_DRAWER, sidebarShortcut } from '../AppShell/useShellBehaviour';
import { SettingsList, SpacesList } from './SectionLists';
import { SidebarResizer } from './SidebarResizer';
import { WorkList } from './WorkList';

const TABS: { section: SidebarSection; icon: ReactNode }[] = [
  { section: 'work', icon: <Blocks /> },
  { section: 'spaces', icon: <LayoutGrid /> },
  { section: 'settings', icon: <Settings /> },
];

const tabTarget = (section: SidebarSection) => {
  if (section === 'work') return '/live';
  if (section === 'settings') return '/settings/general';
  return runMode.browserMode ? '/files' : '/settings/memory';
};

/** The left column: Work, Spaces and Settings. */
export function Sidebar({ narrow }: { narrow: boolean }) {
  const { t } = useTranslation('nav');
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const collapsedFlag = usePreferencesStore((state) => state.sidebarCollapsed);
  const width = usePreferencesStore((state) => state.sidebarWidth);
  const section = sidebarSection(pathname);
  const settingsRoute = pathname === '/settings' || pathname.startsWith('/settings/');
  const collapsed = collapsedFlag && (narrow || !settingsRoute);

  return (
    <nav
      className="sidebar"
      data-tour="sidebar"
      data-collapsed={collapsed || undefined}
      data-narrow={narrow || undefined}
      aria-label={t('sidebar.label')}
      aria-hidden={collapsed || undefined}
      style={{ width: narrow ? Math.min(width, 300) : collapsed ? 0 : width }}
      inert={collapsed || undefined}
    >
      <div className="sidebar__inner" style={{ width: narrow ? Math.min(width, 300) : width }}>
        <header className="sidebar__tabs" role="tablist" aria-label={t('sidebar.sections')}>
          {TABS.map((tab) => {
            const active = tab.section === section;
            return (
              <button
                key={tab.section}
                type="button"
                role="tab"
                aria-selected={active}
                aria-label={t(`sidebar.tabs.${tab.section}`)}
                className="sidebar__tab"
                data-active={active || undefined}
                onClick={() => {
                  if (!active) void navigate(tabTarget(tab.section), { state: KEEP_DRAWER });
                }}
              >
                {tab.icon}
                {active && <span>{t(`sidebar.tabs.${tab.section}`)}</span>}
              </button>
            );
          })}
          {!settingsRoute && (
            <IconButton
              className="sidebar__collapse"
              size="sm"
              label={t('sidebar.collapseWithShortcut', { shortcut: sidebarShortcut() })}
              aria-label={t('sidebar.collapse')}
              icon={<PanelLeftClose />}
              onClick={() => usePreferencesStore.getState().setSidebarCollapsed(true)}
            />
          )}
        </header>
        <div className="sidebar__body">
          {section === 'work' && <WorkList narrow={narrow} />}
          {section === 'spaces' && <SpacesList />}
          {section === 'settings' && <SettingsList />}
        </div>
      </div>
      {!narrow && !collapsed && <SidebarResizer settingsRoute={settingsRoute} />}
    </nav>
  );
}
