// The menu a right click opens on a conversation pane: find, rename, reveal its folder, the
// splits and closing.
import * as ContextMenu from '@radix-ui/react-context-menu';
import { ContextMenuItem } from '../../ui/Menu/ContextMenuItem';
import {
  Columns2,
  FolderOpen,
  MessageSquare,
  Pencil,
  Rows2,
  Search,
  SquareTerminal,
  X,
} from 'lucide-react';
import type { ReactElement } from 'react';
import { useTranslation } from 'react-i18next';
import { revealPath } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { useNarrowWindow } from '../../screens/FilesView/FilesView';
import { useConversationFolder, useIsChat } from './PaneHeader';
import { splitPane } from './PaneZoomAndSplits';

export interface ConversationPaneMenuProps {
  leafId: string;
  sessionId: string | null;
  onFind: () => void;
  onRename: () => void;
  /** Absent when the pane cannot be closed. */
  onClose?: (() => void) | undefined;
  children: ReactElement;
}

export function ConversationPaneMenu({
  leafId,
  sessionId,
  onFind,
  onRename,
  onClose,
  children,
}: ConversationPaneMenuProps) {
  const { t } = useTranslation('session');
  const narrow = useNarrowWindow();
  const folder = useConversationFolder(sessionId, sessionId ?? `draft:${leafId}`);
  const chat = useIsChat(folder);
  return (
    <ContextMenu.Root>
      <ContextMenu.Trigger
        asChild
        onContextMenuCapture={(event) => {
          // Text fields keep the menu that pastes and spells.
          if ((event.target as Element).closest('input, textarea, [contenteditable="true"]'))
            event.stopPropagation();
        }}
      >
        {children}
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className="menu" aria-label={t('live.paneMenu')}>
          <ContextMenuItem icon={<Search />} onSelect={onFind}>
            {t('find.find')}
          </ContextMenuItem>
          {sessionId && (
            <ContextMenuItem icon={<Pencil />} onSelect={onRename}>
              {t('live.header.rename')}
            </ContextMenuItem>
          )}
          {folder && !chat && (
            <ContextMenuItem
              icon={<FolderOpen />}
              onSelect={() => void revealPath(folder, null).catch(() => undefined)}
            >
              {t('terminal.menu.reveal')}
            </ContextMenuItem>
          )}
          {!runMode.browserMode && !narrow && !chat && (
            <>
              <ContextMenu.Separator className="menu__separator" />
              {(['row', 'col'] as const).map((dir) => (
                <ContextMenu.Sub key={dir}>
                  <ContextMenu.SubTrigger className="menu__item">
                    <span className="menu__icon">{dir === 'row' ? <Columns2 /> : <Rows2 />}</span>
                    <span className="menu__text">
                      {dir === 'row' ? t('splitInto.right') : t('splitInto.down')}
                    </span>
                  </ContextMenu.SubTrigger>
                  <ContextMenu.Portal>
                    <ContextMenu.SubContent className="menu">
                      <ContextMenuItem
                        icon={<MessageSquare />}
                        onSelect={() => splitPane(leafId, folder, dir, 'session')}
                      >
                        {t('terminal.menu.session')}
                      </ContextMenuItem>
                      <ContextMenuItem
                        icon={<SquareTerminal />}
                        onSelect={() => splitPane(leafId, folder, dir, 'terminal')}
                      >
                        {t('terminal.menu.terminal')}
                      </ContextMenuItem>
                    </ContextMenu.SubContent>
                  </ContextMenu.Portal>
                </ContextMenu.Sub>
              ))}
            </>
          )}
          {onClose && (
            <>
              <ContextMenu.Separator className="menu__separator" />
              <ContextMenuItem icon={<X />} onSelect={onClose}>
                {t('group.closePane')}
              </ContextMenuItem>
            </>
          )}
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
