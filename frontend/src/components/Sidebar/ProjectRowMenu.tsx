import * as ContextMenu from '@radix-ui/react-context-menu';
import { FolderSearch, MessageSquarePlus, Pencil, Pin, PinOff, Trash2 } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { openProjectFolder } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import type { ProjectEntry } from '../../core/sidebarModel';
import { useSessionStore } from '../../stores/session';
import { ContextItem } from './ContextItem';
import { removeProject } from '../../stores/projectActions';

/** A project row's context menu: a new conversation in it, rename, open its folder, pin, remove. */
export function ProjectRowMenu({
  project,
  readOnly,
  onNewSession,
  onRename,
}: {
  project: ProjectEntry;
  readOnly: boolean;
  onNewSession: () => void;
  onRename: () => void;
}) {
  const { t } = useTranslation('nav');
  return (
    <ContextMenu.Portal>
      <ContextMenu.Content
        className="menu"
        aria-label={t('projectList.actions')}
        // Actions that ask first keep the focus in their dialog.
        onCloseAutoFocus={(event) => event.preventDefault()}
      >
        <ContextItem icon={<MessageSquarePlus />} disabled={readOnly} onSelect={onNewSession}>
          {t('projectList.newSession')}
        </ContextItem>
        <ContextItem icon={<Pencil />} onSelect={onRename}>
          {t('projectList.rename')}
        </ContextItem>
        <ContextItem
          icon={<FolderSearch />}
          disabled={runMode.browserMode}
          onSelect={() => void openProjectFolder(project.id).catch(() => undefined)}
        >
          {t('projectList.openFolder')}
        </ContextItem>
        <ContextItem
          icon={project.pinned ? <PinOff /> : <Pin />}
          onSelect={() =>
            void useSessionStore.getState().setProjectPinned(project.id, !project.pinned)
          }
        >
          {project.pinned ? t('projectList.unpin') : t('projectList.pin')}
        </ContextItem>
        <ContextMenu.Separator className="menu__separator" />
        <ContextItem icon={<Trash2 />} danger onSelect={() => void removeProject(project)}>
          {t('projectList.removeAction')}
        </ContextItem>
      </ContextMenu.Content>
    </ContextMenu.Portal>
  );
}
