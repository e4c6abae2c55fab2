import { FolderInput, FolderPlus, Plus } from 'lucide-react';
import { lazy, Suspense, useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useNavigate } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { firstOf, groupSessions, sidebarProjects, SIDEBAR_SESSIONS } from '../../core/sidebarModel';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../../core/storageKeys';
import { useProjects } from '../../hooks/useProjects';
import { useSessionStore } from '../../stores/session';
import { Menu, MenuItem } from '../../ui/Menu/Menu';
import { InboxPanel } from '../Inbox/InboxPanel';
import { ConnectionStatusRow } from './ConnectionStatusRow';
import { ProjectRow } from './ProjectRow';
import { SessionRows } from './SessionRows';
import { openConversation } from '../../stores/sessionActions';
import { useImportFolder } from './useImportFolder';
import { WorkEntries } from './WorkEntries';

// Dialogs load when first asked for, not with the page's first script.
const NameProjectDialog = lazy(() =>
  import('./ProjectDialogs').then((module) => ({ default: module.NameProjectDialog })),
);

function readCollapsed(): string[] | null {
  const text = readKey(pageStorage(), STORAGE_KEYS.collapsedProjects);
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

function useCollapsedProjects(projectIds: string[]) {
  const [stored, setStored] = useState<string[] | null>(readCollapsed);
  // In a browser, projects start folded until the user folds or unfolds one.
  const collapsed = stored ?? (runMode.browserMode ? projectIds : []);
  const set = (id: string, folded: boolean) => {
    const others = collapsed.filter((entry) => entry !== id);
    const next = folded ? [...others, id] : others;
    writeKey(pageStorage(), STORAGE_KEYS.collapsedProjects, JSON.stringify(next));
    setStored(next);
  };
  return { collapsed, set };
}

/** The Work section: new conversation, search, the inbox, projects and loose sessions. */
export function WorkList({ narrow }: { narrow: boolean }) {
  const { t } = useTranslation('nav');
  const navigate = useNavigate();
  const go = (path: string) => void navigate(path);
  const wide = runMode.desktopApp && !narrow;
  const sessions = useSessionStore((state) => state.sessions);
  const sessionsStatus = useSessionStore((state) => state.sessionsStatus);
  const projects = useProjects();
  const projectsLoaded = useSessionStore((state) => state.projectsLoaded);
  const [naming, setNaming] = useState(false);
  const importFolder = useImportFolder(go, narrow);

  useEffect(() => {
    void useSessionStore.getState().refreshProjects();
  }, []);

  const { byProject, loose } = useMemo(
    () => groupSessions(projects, sessions),
    [projects, sessions],
  );
  const { shown, hidden } = useMemo(
    () => sidebarProjects(projects, byProject),
    [projects, byProject],
  );
  const { collapsed, set: setFolded } = useCollapsedProjects(projects.map((project) => project.id));
  const looseList = firstOf(loose, SIDEBAR_SESSIONS);
  const loaded = sessionsStatus === 'ready';

  return (
    <div className="sidebar__work">
      <WorkEntries narrow={narrow} go={go} />

      <InboxPanel onOpen={(id) => openConversation(go, id, { wide })} />

      <section className="sidebar__group" aria-labelledby="sidebar-projects">
        <div className="sidebar__section-head">
          <Link
            to="/projects"
            id="sidebar-projects"
            className="sidebar__heading-link"
            title={t('projectList.all')}
          >
            {t('projects.title')}
          </Link>
          {!runMode.browserMode && (
            <Menu
              align="end"
              trigger={
                <button
                  type="button"
                  className="sidebar__head-button"
                  aria-label={t('projectList.add')}
                >
                  <Plus />
                </button>
              }
            >
              <MenuItem icon={<FolderPlus />} onSelect={() => setNaming(true)}>
                {t('projectList.fromScratch')}
              </MenuItem>
              <MenuItem icon={<FolderInput />} onSelect={() => void importFolder.start()}>
                {t('projectList.existingFolder')}
              </MenuItem>
            </Menu>
          )}
        </div>
        <ConnectionStatusRow />
        {projects.length === 0 && !naming
          ? projectsLoaded &&
            !runMode.browserMode && (
              <button
                type="button"
                className="sidebar__new-project"
                onClick={() => setNaming(true)}
              >
                <FolderPlus />
                {t('projectList.newProject')}
              </button>
            )
          : shown.map((project) => (
              <ProjectRow
                key={project.id}
                project={project}
                sessions={byProject.get(project.id) ?? []}
                folded={collapsed.includes(project.id)}
                onFold={(folded) => setFolded(project.id, folded)}
                narrow={narrow}
                loaded={loaded}
              />
            ))}
        {hidden > 0 && (
          <Link to="/projects" className="sidebar__more">
            {t('projectList.allCount', { count: hidden })}
          </Link>
        )}
      </section>

      <section className="sidebar__group" aria-labelledby="sidebar-sessions">
        <div className="sidebar__section-head">
          <h2 id="sidebar-sessions" className="sidebar__heading">
            {t('sessions.title')}
          </h2>
          <Link to="/history" className="sidebar__head-link">
            {t('sessions.all')}
          </Link>
        </div>
        {loaded && loose.length === 0 ? (
          <p className="sidebar__empty">{t('sessions.none')}</p>
        ) : (
          <SessionRows sessions={looseList.shown} grouped narrow={narrow} projects={projects} />
        )}
        {looseList.surplus > 0 && (
          <Link to="/history" className="sidebar__more">
            {t('sessions.allCount', { count: looseList.surplus })}
          </Link>
        )}
      </section>

      {naming && (
        <Suspense>
          <NameProjectDialog open onClose={() => setNaming(false)} go={go} />
        </Suspense>
      )}
      {importFolder.dialog}
    </div>
  );
}
