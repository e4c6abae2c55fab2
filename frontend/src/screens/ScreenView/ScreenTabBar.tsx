import * as ContextMenu from '@radix-ui/react-context-menu';
import { PanelLeftOpen, Pencil, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import {
  conversationLabel,
  groupLabel,
  projectGroups,
  projectOf,
  type Group,
} from '../../core/layoutGroups';
import type { PaneContent } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import { confirmAction } from '../../stores/confirm';
import { sidebarShortcut } from '../../components/AppShell/useShellBehaviour';
import { IconButton } from '../../ui/IconButton/IconButton';
import { Tooltip } from '../../ui/Tooltip/Tooltip';
import { NewScreenMenu } from './NewScreenMenu';
import { ProjectSwitcher } from './ProjectSwitcher';
import { screenLosesWork } from './screenClosing';
import '../../ui/Menu/Menu.css';

/** The screens of the active project as tabs, with the project switcher and the new-screen menu. */
export function ScreenTabBar() {
  const { t } = useTranslation('session');
  const collapsed = usePreferencesStore((state) => state.sidebarCollapsed);
  const groups = useLayoutStore((state) => state.groups);
  const activeGroupId = useLayoutStore((state) => state.activeGroupId);
  const project = projectOf(groups.find((group) => group.id === activeGroupId));
  const mine = projectGroups(groups, project);
  const strip = useRef<HTMLDivElement>(null);

  // Tabs that do not fit scroll; the active one stays in view as tabs, names and the window change.
  useEffect(() => {
    const tabs = strip.current;
    if (!tabs || typeof ResizeObserver === 'undefined') return;
    const keepActiveShown = () =>
      tabs.querySelector('[data-active]')?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const observer = new ResizeObserver(keepActiveShown);
    observer.observe(tabs);
    for (const tab of tabs.children) observer.observe(tab);
    return () => observer.disconnect();
  }, [activeGroupId, mine.length]);

  return (
    <div className="screen-tab-bar">
      {collapsed && (
        <IconButton
          label={t('screens.expandSidebar', { shortcut: sidebarShortcut() })}
          aria-label={t('screens.expandSidebarName')}
          icon={<PanelLeftOpen />}
          onClick={() => usePreferencesStore.getState().setSidebarCollapsed(false)}
        />
      )}
      <ProjectSwitcher />
      <div ref={strip} className="screen-tabs" role="tablist" aria-label={t('screens.tabs')}>
        {mine.map((group, index) => (
          <ScreenTab key={group.id} group={group} index={index} />
        ))}
      </div>
      {/* Outside the strip, so that it stays at hand however many tabs scroll. */}
      <NewScreenMenu />
    </div>
  );
}

function useTabLabel(group: Group, index: number): string {
  const { t } = useTranslation('session');
  const sessions = useSessionStore((state) => state.sessions);
  const contentLabel = (content: PaneContent) => {
    if (content.kind === 'terminal') return content.name ?? t('live.pane.terminal');
    if (content.kind === 'files') return t('live.pane.files');
    return content.path.split(/[\\/]/).filter(Boolean).pop() ?? content.path;
  };
  return groupLabel(
    group,
    index,
    (n) => t('group.defaultName', { n }),
    contentLabel,
    (id) => conversationLabel(sessions.find((session) => session.id === id)?.title),
  );
}

async function closeScreen(
  groupId: string,
  texts: { title: string; body: string; confirm: string },
) {
  const layout = useLayoutStore.getState();
  const group = layout.groups.find((entry) => entry.id === groupId);
  if (!group) return;
  if (screenLosesWork(group)) {
    const confirmed = await confirmAction({
      title: texts.title,
      body: texts.body,
      confirmLabel: texts.confirm,
      tone: 'danger',
    });
    if (!confirmed) return;
  }
  useLayoutStore.getState().closeGroup(groupId);
}

function ScreenTab({ group, index }: { group: Group; index: number }) {
  const { t } = useTranslation('session');
  const active = useLayoutStore((state) => state.activeGroupId === group.id);
  const ephemeral = useLayoutStore((state) => state.ephemeralGroupId === group.id);
  const label = useTabLabel(group, index);
  const [renaming, setRenaming] = useState(false);
  const layout = useLayoutStore.getState;
  const close = () =>
    void closeScreen(group.id, {
      title: t('screens.close.title'),
      body: t('screens.close.body'),
      confirm: t('screens.close.confirm'),
    });

  return (
    <ContextMenu.Root>
      <ContextMenu.Trigger asChild>
        <div
          className="screen-tabs__tab"
          data-group-tab={group.id}
          data-active={active || undefined}
          data-ephemeral={ephemeral || undefined}
        >
          {renaming ? (
            <input
              className="screen-tabs__rename"
              aria-label={t('screens.rename')}
              defaultValue={group.name || label}
              autoFocus
              onFocus={(event) => event.currentTarget.select()}
              onBlur={(event) => {
                layout().renameGroup(group.id, event.currentTarget.value);
                setRenaming(false);
              }}
              onKeyDown={(event) => {
                if (event.key === 'Enter') event.currentTarget.blur();
                if (event.key === 'Escape') setRenaming(false);
              }}
            />
          ) : (
            <Tooltip label={t('screens.renameHint')}>
              <button
                type="button"
                role="tab"
                aria-selected={active}
                className="screen-tabs__label"
                onClick={() => layout().setActiveGroup(group.id)}
                onDoubleClick={() => setRenaming(true)}
              >
                {label}
              </button>
            </Tooltip>
          )}
          <IconButton
            size="sm"
            className="screen-tabs__close"
            label={t('group.close')}
            icon={<X />}
            onClick={close}
          />
        </div>
      </ContextMenu.Trigger>
      <ContextMenu.Portal>
        <ContextMenu.Content className="menu" aria-label={t('screens.actions')}>
          <ContextMenu.Item className="menu__item" onSelect={() => setRenaming(true)}>
            <span className="menu__icon">
              <Pencil />
            </span>
            <span className="menu__text">{t('screens.rename')}</span>
          </ContextMenu.Item>
          <ContextMenu.Item className="menu__item" onSelect={close}>
            <span className="menu__icon">
              <X />
            </span>
            <span className="menu__text">{t('group.close')}</span>
          </ContextMenu.Item>
        </ContextMenu.Content>
      </ContextMenu.Portal>
    </ContextMenu.Root>
  );
}
