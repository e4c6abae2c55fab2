import * as ContextMenu from '@radix-ui/react-context-menu';
import { ChevronRight, Folder, FolderOpen, Pin, Plus } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import type { SessionSummary } from '../../core/agentRecords';
import { renameProject } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { samePath } from '../../core/normalizedPath';
import { firstOf, SIDEBAR_SESSIONS, type ProjectEntry } from '../../core/sidebarModel';
import { selectActiveProjectId, useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { InlineRename } from './InlineRename';
import { newConversationInProject } from '../../stores/projectActions';
import { ProjectRowMenu } from './ProjectRowMenu';
import { SessionRows } from './SessionRows';
import { Link } from 'react-router';

export function ProjectRow({
  project,
  sessions,
  folded,
  onFold,
  narrow,
  loaded,
}: {
  project: ProjectEntry;
  sessions: SessionSummary[];
  folded: boolean;
  onFold: (folded: boolean) => void;
  narrow: boolean;
  loaded: boolean;
}) {
  const { t } = useTranslation('nav');
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const go = (path: string) => void navigate(path);
  const readOnly = useSessionStore((state) => state.webReadOnly);
  const workspace = useSessionStore((state) => state.workspace);
  const layoutProject = useLayoutStore(selectActiveProjectId);
  const [renaming, setRenaming] = useState(false);
  const wide = runMode.desktopApp && !narrow;
  const active = wide
    ? layoutProject === project.id
    : !!workspace && samePath(workspace, project.path);
  const list = firstOf(sessions, SIDEBAR_SESSIONS);

  const click = () => {
    if (!wide || active) {
      onFold(!folded);
      return;
    }
    useLayoutStore.getState().setActiveProject(project.id);
    if (folded) onFold(false);
    if (!pathname.startsWith('/live')) go('/live');
  };
  const submitName = async (text: string) => {
    setRenaming(false);
    const name = text.trim();
    if (!name || name === project.name) return;
    try {
      await renameProject(project.id, name);
      await useSessionStore.getState().refreshProjects();
    } catch {
      // A failed rename leaves the old name, which the row still shows.
    }
  };
  const newSession = () => void newConversationInProject(go, narrow, project);

  return (
    <div className="project" data-active={active || undefined}>
      <ContextMenu.Root>
        <ContextMenu.Trigger asChild>
          <div className="project__row" data-hover-host>
            {renaming ? (
              <InlineRename
                value={project.name}
                label={t('projectList.rename')}
                onSubmit={(text) => void submitName(text)}
                onCancel={() => setRenaming(false)}
              />
            ) : (
              <Tooltip
                label={
                  project.imported && project.importedFrom
                    ? project.importedFrom
                    : t('projectList.renameHint')
                }
              >
                <button
                  type="button"
                  className="project__button"
                  aria-expanded={!folded}
                  onClick={click}
                  onDoubleClick={() => setRenaming(true)}
                >
                  <ChevronRight
                    className="project__chevron"
                    data-open={!folded || undefined}
                    aria-hidden
                  />
                  {folded ? <Folder aria-hidden /> : <FolderOpen aria-hidden />}
                  <span className="project__name">{project.name}</span>
                  {project.imported && <span className="badge">{t('projectList.imported')}</span>}
                  {project.pinned && (
                    <Pin className="project__pin" aria-label={t('projectList.pinned')} />
                  )}
                  <span className="project__count">{sessions.length}</span>
                </button>
              </Tooltip>
            )}
            {!readOnly && !renaming && (
              <Tooltip label={t('projectList.newSessionIn', { name: project.name })}>
                <button
                  type="button"
                  className="project__add"
                  aria-label={t('projectList.newSessionIn', { name: project.name })}
                  onClick={newSession}
                >
                  <Plus />
                </button>
              </Tooltip>
            )}
          </div>
        </ContextMenu.Trigger>
        <ProjectRowMenu
          project={project}
          readOnly={readOnly}
          onNewSession={newSession}
          onRename={() => setRenaming(true)}
        />
      </ContextMenu.Root>
      {!folded && (
        <div className="project__sessions">
          {loaded && sessions.length === 0 ? (
            <p className="sidebar__empty">{t('projectList.noSessions')}</p>
          ) : (
            <SessionRows sessions={list.shown} narrow={narrow} projects={[project]} />
          )}
          {list.surplus > 0 && (
            <Link to="/history" className="sidebar__more">
              {t('sessions.allCount', { count: list.surplus })}
            </Link>
          )}
        </div>
      )}
    </div>
  );
}
