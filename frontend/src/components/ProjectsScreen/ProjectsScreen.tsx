import '../HistoryScreen/HistoryScreen.css';
import './ProjectsScreen.css';
import {
  ChevronRight,
  Folder,
  FolderOpen,
  MoreHorizontal,
  Pencil,
  Pin,
  PinOff,
  Search,
  Trash2,
} from 'lucide-react';
import { useEffect, useMemo, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useLayoutStore } from '../../stores/layout';
import type { SessionSummary } from '../../agent/records';
import { openProjectFolder, renameProject } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { lastComponent } from '../../core/layoutGroups';
import { groupSessions, type ProjectEntry } from '../../core/sidebarModel';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { useProjects } from '../../hooks/useProjects';
import { useSessionStore } from '../../stores/session';
import { Menu, MenuItem, MenuSeparator } from '../Menu/Menu';
import { Tooltip } from '../Tooltip/Tooltip';
import { InlineRename } from '../Sidebar/InlineRename';
import { removeProject } from '../Sidebar/projectActions';
import { openConversation } from '../Sidebar/sessionActions';
import { useRelativeAge, useSessionTitle } from '../Sidebar/sessionTitle';

/** Every project with its sessions, newest activity first. */
export function ProjectsScreen() {
  const { t } = useTranslation('nav');
  const projects = useProjects();
  const sessions = useSessionStore((state) => state.sessions);
  const narrow = useNarrowLayout();
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState<string[]>([]);

  useEffect(() => {
    void useSessionStore.getState().refreshProjects();
  }, []);

  const rows = useMemo(() => {
    const { byProject } = groupSessions(projects, sessions);
    const needle = query.trim().toLowerCase();
    return projects
      .filter((project) => project.name.toLowerCase().includes(needle))
      .map((project) => {
        const own = (byProject.get(project.id) ?? [])
          .slice()
          .sort((a, b) => (b.updated ?? 0) - (a.updated ?? 0));
        return { project, sessions: own, time: Math.max(own[0]?.updated ?? 0, project.createdAt) };
      })
      .sort((a, b) => b.time - a.time);
  }, [projects, sessions, query]);

  return (
    <main className="history projects-screen">
      <header className="history__head">
        <h1>{t('projects.title')}</h1>
      </header>
      <label className="history__search">
        <Search aria-hidden />
        <input
          type="search"
          placeholder={t('projectList.search')}
          aria-label={t('projectList.search')}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
      </label>
      <div className="projects-table" role="table" aria-label={t('projects.title')}>
        <div className="projects-table__head" role="row">
          <span role="columnheader">{t('projectList.columns.name')}</span>
          {!narrow && <span role="columnheader">{t('projectList.columns.sources')}</span>}
          <span role="columnheader">{t('projectList.columns.updated')}</span>
          <span aria-hidden />
        </div>
        {rows.length === 0 && <p className="history__empty">{t('projectList.noMatch')}</p>}
        {rows.map((row) => (
          <ProjectLine
            key={row.project.id}
            project={row.project}
            sessions={row.sessions}
            time={row.time}
            narrow={narrow}
            expanded={open.includes(row.project.id)}
            onToggle={() =>
              setOpen((was) =>
                was.includes(row.project.id)
                  ? was.filter((id) => id !== row.project.id)
                  : [...was, row.project.id],
              )
            }
          />
        ))}
      </div>
    </main>
  );
}

function ProjectLine({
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
  const title = useSessionTitle();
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
              <MenuItem icon={<Pencil />} onSelect={() => setRenaming(true)}>
                {t('projectList.rename')}
              </MenuItem>
            </Menu>
          )}
        </span>
      </div>
      {expanded && (
        <ul className="projects-table__sessions">
          {sessions.length === 0 && (
            <li className="history__empty">{t('projectList.noSessions')}</li>
          )}
          {sessions.map((session) => (
            <li key={session.id}>
              <button
                type="button"
                className="projects-table__session"
                onClick={() =>
                  openConversation((path) => void navigate(path), session.id, {
                    wide: runMode.desktopApp && !narrow,
                    projectId: project.id,
                  })
                }
              >
                <span className="projects-table__label">{title(session.title, 'long')}</span>
                <span className="history__age">{age(session.updated ?? session.created)}</span>
                <ChevronRight aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
