// One conversation in the history: its title (renamed in place), project, age and actions.
import { MessageSquare } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import type { SessionSummary } from '../../core/agentRecords';
import { runMode } from '../../bridge/runMode';
import { samePath } from '../../core/normalizedPath';
import { sessionTime } from '../../core/sidebarModel';
import { useProjects } from '../../hooks/useProjects';
import { formatDate } from '../../i18n/format';
import { InlineRename } from '../../components/Sidebar/InlineRename';
import { openConversation, renameSession, setSessionArchived } from '../../stores/sessionActions';
import { useRelativeAge, useSessionTitle } from '../../hooks/sessionTitle';
import { HistoryRowMenu, type SessionsChange } from './HistoryRowMenu';

export function HistoryRow({
  session,
  narrow,
  readOnly,
  archivedShown,
  onChange,
}: {
  session: SessionSummary;
  narrow: boolean;
  readOnly: boolean;
  archivedShown: boolean;
  onChange: SessionsChange;
}) {
  const { t } = useTranslation('nav');
  const navigate = useNavigate();
  const title = useSessionTitle();
  const age = useRelativeAge();
  const projects = useProjects();
  const [renaming, setRenaming] = useState(false);
  const shown = title(session.title, 'long');
  const project = projects.find(
    (entry) => session.directory && samePath(entry.path, session.directory),
  );
  const time = sessionTime(session);
  const wide = runMode.desktopApp && !narrow;
  const replace = (fields: Partial<SessionSummary>) =>
    onChange((sessions) =>
      sessions.map((entry) => (entry.id === session.id ? { ...entry, ...fields } : entry)),
    );

  const archive = async (flag: boolean) => {
    if (!(await setSessionArchived(session.id, flag))) return;
    if (archivedShown) replace(flag ? { archived: Date.now() } : { archived: undefined });
    else onChange((sessions) => sessions.filter((entry) => entry.id !== session.id));
  };

  return (
    <li className="history__row" data-hover-host>
      <MessageSquare className="history__icon" aria-hidden />
      {renaming ? (
        <InlineRename
          value={shown}
          label={t('sessions.rename')}
          onLeave="submit"
          onSubmit={(text) => {
            setRenaming(false);
            const next = text.trim();
            if (!next || next === shown) return;
            replace({ title: next });
            void renameSession(session.id, next);
          }}
          onCancel={() => setRenaming(false)}
        />
      ) : (
        <button
          type="button"
          className="history__title"
          onClick={() =>
            openConversation((path) => void navigate(path), session.id, {
              wide,
              ...(project ? { projectId: project.id } : {}),
            })
          }
        >
          {shown}
        </button>
      )}
      {session.archived !== undefined && (
        <span className="badge">{t('historyScreen.archivedBadge')}</span>
      )}
      {!narrow && project && (
        <span className="history__project" title={project.path}>
          {project.name}
        </span>
      )}
      <span
        className="history__age"
        title={
          time !== undefined
            ? formatDate(time, { dateStyle: 'full', timeStyle: 'short' })
            : undefined
        }
      >
        {age(time)}
      </span>
      {!readOnly && (
        <HistoryRowMenu
          session={session}
          shown={shown}
          projects={projects}
          onRename={() => setRenaming(true)}
          replace={replace}
          archive={archive}
          onChange={onChange}
        />
      )}
    </li>
  );
}
