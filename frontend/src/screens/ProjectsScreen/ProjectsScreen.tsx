import '../HistoryScreen/HistoryScreen.css';
import './ProjectsScreen.css';
import { Search } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { groupSessions } from '../../core/sidebarModel';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { useProjects } from '../../hooks/useProjects';
import { useSessionStore } from '../../stores/session';
import { ProjectLine } from './ProjectLine';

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
