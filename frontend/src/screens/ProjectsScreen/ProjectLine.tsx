// One project in the projects screen: its name (renamed in place), folder, age and actions, and
// its sessions when unfolded.
import {
  ChevronRight,
  Folder,
  FolderOpen,
  MoreHorizontal,
  Pencil,
  Pin,
  PinOff,
  Trash2,
} from 'lucide-react';
import { useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { SessionSummary } from '../../core/agentRecords';
import { openProjectFolder, renameProject } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { lastComponent } from '../../core/layoutGroups';
import type { ProjectEntry } from '../../core/sidebarModel';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { Menu, MenuItem, MenuSeparator } from '../../ui/Menu/Menu';
import { InlineRename } from '../../components/Sidebar/InlineRename';
import { removeProject } from '../../stores/projectActions';
import { useRelativeAge } from '../../hooks/sessionTitle';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { ProjectSessions } from './ProjectSessions';

export function ProjectLine({
  project,
  sessions,
  time,
  narrow,
  expanded,
  onToggle,
}: {
  project: ProjectEntry;
  sessions: SessionSummary[];
  time: number;
  narrow: boolean;
  expanded: boolean;
  onToggle: () => void;
}) {
  const { t } = useTranslation('nav');
  const navigate = useNavigate();
  const age = useRelativeAge();
  const [renaming, setRenaming] = useState(false);

  const rename = async (text: string) => {
    setRenaming(false);
    const name = text.trim();
    if (!name || name === project.name) return;
    try {
      await renameProject(project.id, name);
      await useSessionStore.getState().refreshProjects();
    } catch {
      // The old name stays.
    }
  };

  // As in the sidebar: the project becomes the active one of the work area, which opens on it;
  // where the work area has no projects of its own, the row only folds its sessions.
  const openProject = () => {
    if (!runMode.desktopApp || narrow) {
      if (sessions.length > 0) onToggle();
      return;
    }
    useLayoutStore.getState().setActiveProject(project.id);
    void navigate('/live');
  };
  const clickRow = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (renaming || target.closest('button, input, a, [role="menu"]')) return;
    openProject();
  };

  return (
    <div className="projects-table__project" role="rowgroup">
      <div className="projects-table__row" role="row" data-hover-host onClick={clickRow}>
        <span role="cell" className="projects-table__name">
          {sessions.length > 0 ? (
            <button
              type="button"
              className="projects-table__toggle"
              aria-expanded={expanded}
              onClick={onToggle}
            >
              <ChevronRight data-open={expanded || undefined} aria-hidden />
              <FolderOpen aria-hidden />
            </button>
          ) : (
            <span className="projects-table__toggle">
              <span className="projects-table__spacer" />
              <Folder aria-hidden />
            </span>
          )}
          {renaming ? (
            <InlineRename
              value={project.name}
              label={t('projectList.rename')}
              onLeave="submit"
              onSubmit={(text) => void rename(text)}
              onCancel={() => setRenaming(false)}
            />
          ) : (
            <button
              type="button"
              className="projects-table__label projects-table__open"
              onClick={openProject}
            >
              {project.name}
            </button>
          )}
          {project.imported && <span className="badge">{t('projectList.imported')}</span>}
        </span>
        {!narrow && (
          <span role="cell">
            <Tooltip label={t('projectList.openPath', { path: project.path })}>
              <button
                type="button"
                className="projects-table__source"
                disabled={runMode.browserMode}
                onClick={() => void openProjectFolder(project.id).catch(() => undefined)}
              >
                {lastComponent(project.path)}
              </button>
            </Tooltip>
          </span>
        )}
        <span role="cell" className="history__age">
          {age(time || undefined)}
        </span>
        <span role="cell">
          {!runMode.browserMode && (
            <ProjectMenu project={project} onRename={() => setRenaming(true)} />
          )}
        </span>
      </div>
      {expanded && <ProjectSessions project={project} sessions={sessions} narrow={narrow} />}
    </div>
  );
}

function ProjectMenu({ project, onRename }: { project: ProjectEntry; onRename: () => void }) {
  const { t } = useTranslation('nav');
  return (
    <Menu
      align="end"
      trigger={
        <button type="button" className="history__menu" aria-label={t('projectList.more')}>
          <MoreHorizontal />
        </button>
      }
    >
      <MenuItem icon={<Trash2 />} onSelect={() => void removeProject(project)}>
        <span className="danger-text">{t('projectList.removeAction')}</span>
      </MenuItem>
      <MenuItem
        icon={project.pinned ? <PinOff /> : <Pin fill="currentColor" />}
        onSelect={() =>
          void useSessionStore.getState().setProjectPinned(project.id, !project.pinned)
        }
      >
        {project.pinned ? t('projectList.unpin') : t('projectList.pin')}
      </MenuItem>
      <MenuSeparator />
      <MenuItem icon={<Pencil />} onSelect={onRename}>
        {t('projectList.rename')}
      </MenuItem>
    </Menu>
  );
}
