// The sessions of an unfolded project in the projects screen, each opening its conversation.
import { ChevronRight } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { SessionSummary } from '../../core/agentRecords';
import { runMode } from '../../bridge/runMode';
import type { ProjectEntry } from '../../core/sidebarModel';
import { openConversation } from '../../stores/sessionActions';
import { useRelativeAge, useSessionTitle } from '../../hooks/sessionTitle';

export function ProjectSessions({
  project,
  sessions,
  narrow,
}: {
  project: ProjectEntry;
  sessions: SessionSummary[];
  narrow: boolean;
}) {
  const { t } = useTranslation('nav');
  const navigate = useNavigate();
  const age = useRelativeAge();
  const title = useSessionTitle();
  return (
    <ul className="projects-table__sessions">
      {sessions.length === 0 && <li className="history__empty">{t('projectList.noSessions')}</li>}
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
  );
}
