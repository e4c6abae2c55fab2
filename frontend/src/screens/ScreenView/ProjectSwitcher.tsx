import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import { ChevronDown, FolderKanban } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { DEFAULT_PROJECT } from '../../core/layoutGroups';
import { selectActiveProjectId, useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { MenuChoice } from '../../ui/Menu/Menu';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import '../../ui/Menu/Menu.css';

/** The active project's name, opening the list of projects to switch to. */
export function ProjectSwitcher() {
  const { t, i18n } = useTranslation('session');
  const projects = useSessionStore((state) => state.projects);
  const current = useLayoutStore(selectActiveProjectId);
  const sorted = projects
    .slice()
    .sort((a, b) => a.name.localeCompare(b.name, i18n.language || undefined));
  const name =
    current === DEFAULT_PROJECT
      ? t('screens.project.default')
      : (projects.find((project) => project.id === current)?.name ?? t('screens.project.default'));
  return (
    <DropdownMenu.Root>
      <Tooltip label={t('screens.project.switch')}>
        <DropdownMenu.Trigger asChild>
          <button
            type="button"
            className="project-switcher"
            aria-label={t('screens.project.switch')}
          >
            <FolderKanban aria-hidden />
            <span className="project-switcher__name">{name}</span>
            <ChevronDown aria-hidden className="project-switcher__chevron" />
          </button>
        </DropdownMenu.Trigger>
      </Tooltip>
      <DropdownMenu.Portal>
        <DropdownMenu.Content className="menu" align="start" sideOffset={6} collisionPadding={8}>
          <MenuChoice
            value={current}
            onChange={(projectId) => useLayoutStore.getState().setActiveProject(projectId)}
            options={[
              { value: DEFAULT_PROJECT, label: t('screens.project.default') },
              ...sorted.map((project) => ({ value: project.id, label: project.name })),
            ]}
          />
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
