import * as ContextMenu from '@radix-ui/react-context-menu';
import { Archive, ChevronRight, FolderInput, Pencil, Trash2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import type { SessionSummary } from '../../core/agentRecords';
import { samePath } from '../../core/normalizedPath';
import { useProjects } from '../../hooks/useProjects';
import { ContextItem } from './ContextItem';
import { moveSessionToWorkspace, setSessionArchived } from '../../stores/sessionActions';

/** A session row's context menu: rename, move to a project, archive, delete. */
export function SessionRowMenu({
  session,
  readOnly,
  onRename,
  onRemove,
}: {
  session: SessionSummary;
  readOnly: boolean;
  onRename: () => void;
  onRemove: () => void;
}) {
  const { t } = useTranslation('nav');
  const allProjects = useProjects();
  return (
    <ContextMenu.Portal>
      <ContextMenu.Content
        className="menu"
        aria-label={t('sessions.actions')}
        // Actions that ask first keep the focus in their dialog.
        onCloseAutoFocus={(event) => event.preventDefault()}
      >
        <ContextItem icon={<Pencil />} disabled={readOnly} onSelect={onRename}>
          {t('sessions.rename')}
        </ContextItem>
        <ContextMenu.Sub>
          <ContextMenu.SubTrigger className="menu__item">
            <span className="menu__icon">
              <FolderInput />
            </span>
            <span className="menu__text">{t('sessions.addToProject')}</span>
            <ChevronRight className="menu__sub-chevron" />
          </ContextMenu.SubTrigger>
          <ContextMenu.Portal>
            <ContextMenu.SubContent className="menu" sideOffset={4}>
              {allProjects.length === 0 ? (
                <ContextMenu.Item className="menu__item" disabled>
                  <span className="menu__text">{t('sessions.noProjects')}</span>
                </ContextMenu.Item>
              ) : (
                allProjects.map((project) => (
                  <ContextMenu.Item
                    key={project.id}
                    className="menu__item"
                    disabled={!!session.directory && samePath(session.directory, project.path)}
                    onSelect={() => void moveSessionToWorkspace(session.id, project.path)}
                  >
                    <span className="menu__text">{project.name}</span>
                  </ContextMenu.Item>
                ))
              )}
            </ContextMenu.SubContent>
          </ContextMenu.Portal>
        </ContextMenu.Sub>
        <ContextItem
          icon={<Archive />}
          disabled={readOnly}
          onSelect={() => void setSessionArchived(session.id, true)}
        >
          {t('sessions.archive')}
        </ContextItem>
        <ContextMenu.Separator className="menu__separator" />
        <ContextItem icon={<Trash2 />} danger disabled={readOnly} onSelect={onRemove}>
          {t('sessions.delete')}
        </ContextItem>
      </ContextMenu.Content>
    </ContextMenu.Portal>
  );
}
