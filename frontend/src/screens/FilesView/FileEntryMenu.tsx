import * as ContextMenu from '@radix-ui/react-context-menu';
import { Copy, ExternalLink, FolderSearch, Link2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText } from '../../bridge/channel';
import { absolutePath, openPath, revealPath } from '../../bridge/commands';
import { copyText } from '../../bridge/shell';
import type { FolderEntry } from '../../core/filesBrowsing';
import { useToastStore, showErrorToast } from '../../stores/toasts';
import '../../ui/Menu/Menu.css';

/** Right-click actions of one folder entry. */
export function FileEntryMenu({
  entry,
  root,
  children,
}: {
  entry: FolderEntry;
  root: string;
  children: ReactNode;
}) {
  const { t } = useTranslation('pages');
  const info = (text: string) => useToastStore.getState().success(text);
  const copy = async (text: string, done: string) => {
    try {
      await copyText(text);
      info(done);
    } catch {
      showErrorToast(t('filesView.menu.clipboardFailed'));
    }
  };
  const items: { key: string; icon: ReactNode; text: string; run: () => void }[] = [
    {
      key: 'reveal',
      icon: <FolderSearch />,
      text: t('filesView.menu.reveal'),
      run: () =>
        void revealPath(entry.path, root).catch((error) =>
          showErrorToast(t('filesView.menu.revealFailed', { error: errorText(error) })),
        ),
    },
    {
      key: 'copy',
      icon: <Copy />,
      text: t('filesView.menu.copyPath'),
      run: () =>
        void absolutePath(entry.path, root)
          .catch(() => null)
          .then((path) =>
            path
              ? copy(path, t('filesView.menu.pathCopied'))
              : showErrorToast(t('filesView.menu.noPath')),
          ),
    },
    {
      key: 'relative',
      icon: <Link2 />,
      text: t('filesView.menu.copyRelativePath'),
      run: () => void copy(entry.path, t('filesView.menu.relativePathCopied')),
    },
  ];
  if (!entry.isDir)
    items.push({
      key: 'open',
      icon: <ExternalLink />,
      text: t('filesView.menu.openDefault'),
      run: () => void openPath(entry.path, root).catch((error) => showErrorToast(errorText(error))),
    });
  return (
    <ContextMenu.Root>
      <ContextMenu.Trigger asChild>{children}</ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className="menu" collisionPadding={8}>
          {items.map((item) => (
            <ContextMenu.Item key={item.key} className="menu__item" onSelect={item.run}>
              <span className="menu__icon">{item.icon}</span>
              <span className="menu__text">{item.text}</span>
            </ContextMenu.Item>
          ))}
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
