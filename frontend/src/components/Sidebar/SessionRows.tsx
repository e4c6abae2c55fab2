import * as ContextMenu from '@radix-ui/react-context-menu';
import { X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Link, useLocation, useNavigate } from 'react-router';
import type { SessionSummary } from '../../core/agentRecords';
import { runMode } from '../../bridge/runMode';
import { samePath } from '../../core/normalizedPath';
import { groupByTime, sessionTime, type ProjectEntry } from '../../core/sidebarModel';
import { startPaneDrag } from '../../hooks/paneDragGesture';
import { useInboxStore } from '../../stores/inbox';
import { useSessionStore } from '../../stores/session';
import { InlineRename } from './InlineRename';
import { askDeleteSession } from '../../stores/sessionDialogs';
import { openConversation, renameSession } from '../../stores/sessionActions';
import { SessionIcon } from './SessionIcon';
import { SessionRowMenu } from './SessionRowMenu';
import { useSessionTitle } from '../../hooks/sessionTitle';

/** Sessions of the sidebar, under time headings or plain. */
export function SessionRows({
  sessions,
  grouped,
  narrow,
  projects,
}: {
  sessions: SessionSummary[];
  grouped?: boolean;
  narrow: boolean;
  projects: ProjectEntry[];
}) {
  const { t } = useTranslation('nav');
  if (!grouped)
    return (
      <ul className="sessions">
        {sessions.map((session) => (
          <SessionRow key={session.id} session={session} narrow={narrow} projects={projects} />
        ))}
      </ul>
    );
  return (
    <>
      {groupByTime(sessions, sessionTime, new Date()).map(({ group, items }) => (
        <div key={group} className="sessions__group">
          <h3 className="sessions__heading">{t(`timeGroups.${group}`)}</h3>
          <ul className="sessions">
            {items.map((session) => (
              <SessionRow key={session.id} session={session} narrow={narrow} projects={projects} />
            ))}
          </ul>
        </div>
      ))}
    </>
  );
}

function useRunning(sessionId: string): boolean {
  return useSessionStore((state) => {
    if (state.runningSessions[sessionId]) return true;
    const parents = state.sessionParents;
    return state.sessions.some(
      (session) =>
        state.runningSessions[session.id] === true &&
        (session.parentId === sessionId || parents[session.id] === sessionId),
    );
  });
}

function SessionRow({
  session,
  narrow,
  projects,
}: {
  session: SessionSummary;
  narrow: boolean;
  projects: ProjectEntry[];
}) {
  const { t } = useTranslation('nav');
  const title = useSessionTitle();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const go = (path: string) => void navigate(path);
  const readOnly = useSessionStore((state) => state.webReadOnly);
  const running = useRunning(session.id);
  const finished = useInboxStore((state) => state.finished.includes(session.id));
  const [renaming, setRenaming] = useState(false);
  const wide = runMode.desktopApp && !narrow;
  const route = `/live/${session.id}`;
  const shown = title(session.title, 'short');
  const owner = projects.find(
    (project) => session.directory && samePath(project.path, session.directory),
  );

  const label = renaming ? (
    <InlineRename
      value={session.title}
      label={t('sessions.rename')}
      onSubmit={(text) => {
        setRenaming(false);
        void renameSession(session.id, text);
      }}
      onCancel={() => setRenaming(false)}
    />
  ) : (
    <span
      className="session__title"
      title={readOnly ? undefined : t('sessions.renameHint')}
      onDoubleClick={(event) => {
        if (readOnly) return;
        event.preventDefault();
        setRenaming(true);
      }}
    >
      {shown}
    </span>
  );

  const body = (
    <>
      <SessionIcon running={running} directory={session.directory} />
      {label}
      {finished && runMode.desktopApp && (
        <span className="session__finished" role="img" aria-label={t('inbox.finished')} />
      )}
    </>
  );

  const remove = () => {
    void askDeleteSession(session, shown).then((deleted) => {
      if (deleted && pathname === route) go('/live');
    });
  };

  return (
    <ContextMenu.Root>
      <ContextMenu.Trigger asChild>
        <li
          className="session"
          data-hover-host
          data-current={pathname === route || undefined}
          onPointerDown={(event) => {
            if (
              !wide ||
              renaming ||
              event.button !== 0 ||
              // The row itself is a button; its action buttons are not handles.
              (event.target as HTMLElement).closest('button:not(.session__link)')
            )
              return;
            startPaneDrag(
              event,
              { kind: 'session', sessionId: session.id },
              session.title || t('sessions.newSession'),
            );
          }}
        >
          {wide ? (
            <button
              type="button"
              className="session__link"
              onClick={(event) => {
                if (renaming) return;
                openConversation(go, session.id, {
                  wide,
                  newPane: event.ctrlKey || event.metaKey || event.altKey,
                  ...(owner ? { projectId: owner.id } : {}),
                });
              }}
            >
              {body}
            </button>
          ) : (
            <Link to={route} className="session__link">
              {body}
            </Link>
          )}
          {!readOnly && !renaming && (
            <button
              type="button"
              className="session__delete"
              aria-label={t('sessions.deleteNamed', { title: shown })}
              title={t('sessions.deleteNamed', { title: shown })}
              onClick={remove}
            >
              <X />
            </button>
          )}
        </li>
      </ContextMenu.Trigger>
      <SessionRowMenu
        session={session}
        readOnly={readOnly}
        onRename={() => setRenaming(true)}
        onRemove={remove}
      />
    </ContextMenu.Root>
  );
}
