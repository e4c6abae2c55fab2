// The actions of one conversation in the history: rename, move to a project, archive, delete.
import * as DropdownMenu from '@radix-ui/react-dropdown-menu';
import {
  Archive,
  ArchiveRestore,
  ChevronRight,
  FolderInput,
  MoreHorizontal,
  Pencil,
  Trash2,
} from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { SessionSummary } from '../../core/agentRecords';
import { samePath } from '../../core/normalizedPath';
import type { useProjects } from '../../hooks/useProjects';
import { Menu, MenuItem, MenuSeparator } from '../../ui/Menu/Menu';
import { askDeleteSession } from '../../stores/sessionDialogs';
import { moveSessionToWorkspace } from '../../stores/sessionActions';

type Projects = ReturnType<typeof useProjects>;

export type SessionsChange = (change: (sessions: SessionSummary[]) => SessionSummary[]) => void;

export function HistoryRowMenu({
  session,
  shown,
  projects,
  onRename,
  replace,
  archive,
  onChange,
}: {
  session: SessionSummary;
  shown: string;
  projects: Projects;
  onRename: () => void;
  replace: (fields: Partial<SessionSummary>) => void;
  archive: (flag: boolean) => Promise<void>;
  onChange: SessionsChange;
}) {
  const { t } = useTranslation('nav');
  return (
    <Menu
      align="end"
      trigger={
        <button
          type="button"
          className="history__menu"
          aria-label={t('historyScreen.actionsFor', { title: shown })}
        >
          <MoreHorizontal />
        </button>
      }
    >
      <MenuItem icon={<Pencil />} onSelect={onRename}>
        {t('sessions.rename')}
      </MenuItem>
      <MoveToProjectMenu
        session={session}
        projects={projects}
        onMove={(path) => {
          replace({ directory: path });
          void moveSessionToWorkspace(session.id, path);
        }}
      />
      <MenuItem
        icon={session.archived !== undefined ? <ArchiveRestore /> : <Archive />}
        onSelect={() => void archive(session.archived === undefined)}
      >
        {session.archived !== undefined ? t('historyScreen.restore') : t('sessions.archive')}
      </MenuItem>
      <MenuSeparator />
      <MenuItem
        icon={<Trash2 />}
        onSelect={() =>
          void askDeleteSession(session, shown).then((deleted) => {
            if (deleted)
              onChange((sessions) => sessions.filter((entry) => entry.id !== session.id));
          })
        }
      >
        <span className="danger-text">{t('sessions.delete')}</span>
      </MenuItem>
    </Menu>
  );
}

function MoveToProjectMenu({
  session,
  projects,
  onMove,
}: {
  session: SessionSummary;
  projects: Projects;
  onMove: (path: string) => void;
}) {
  const { t } = useTranslation('nav');
  return (
    <DropdownMenu.Sub>
      <DropdownMenu.SubTrigger className="menu__item">
        <span className="menu__icon">
          <FolderInput />
        </span>
        <span className="menu__text">{t('sessions.addToProject')}</span>
        <ChevronRight className="menu__sub-chevron" />
      </DropdownMenu.SubTrigger>
      <DropdownMenu.Portal>
        <DropdownMenu.SubContent className="menu" sideOffset={4}>
          {projects.length === 0 ? (
            <DropdownMenu.Item className="menu__item" disabled>
              <span className="menu__text">{t('sessions.noProjects')}</span>
            </DropdownMenu.Item>
          ) : (
            projects.map((entry) => (
              <DropdownMenu.Item
                key={entry.id}
                className="menu__item"
                disabled={!!session.directory && samePath(session.directory, entry.path)}
                onSelect={() => onMove(entry.path)}
              >
                <span className="menu__text">{entry.name}</span>
              </DropdownMenu.Item>
            ))
          )}
        </DropdownMenu.SubContent>
      </DropdownMenu.Portal>
    </DropdownMenu.Sub>
  );
}
