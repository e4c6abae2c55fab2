import { Columns2, Plus, Rows2, X } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { groupLabel, projectGroups, projectOf, type Group } from '../../core/layoutGroups';
import { runMode } from '../../bridge/runMode';
import { findLeaf, leaves, type PaneContent } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import { AppearanceMenu } from '../AppearanceMenu/AppearanceMenu';
import { Button } from '../Button/Button';
import { IconButton } from '../IconButton/IconButton';
import { SplitView } from '../SplitView/SplitView';
import './ScreenView.css';

/** The work area: the screens of the active project, each a set of split panes. */
export function ScreenView() {
  const { t } = useTranslation('session');
  const tree = useLayoutStore((state) => state.tree);
  const zoomedLeafId = useLayoutStore((state) => state.zoomedLeafId);
  const focusedLeafId = useLayoutStore((state) => state.focusedLeafId);
  const layout = useLayoutStore.getState;
  // A browser on another device shows one pane at a time: the focused one.
  const single = runMode.browserMode
    ? (findLeaf(tree, focusedLeafId ?? '') ?? leaves(tree)[0])
    : undefined;
  const zoomed = single ?? (zoomedLeafId ? findLeaf(tree, zoomedLeafId) : undefined);
  const shown = zoomed ?? tree;

  return (
    <main className="screen-view">
      <h1 className="visually-hidden">{t('live.title')}</h1>
      <header className="screen-view__bar">
        <ScreenTabs />
        <div className="screen-view__tools">
          {!runMode.browserMode && (
            <>
              <IconButton
                label={t('splitInto.right')}
                icon={<Columns2 />}
                disabled={!tree}
                onClick={() => layout().split('row', null)}
              />
              <IconButton
                label={t('splitInto.down')}
                icon={<Rows2 />}
                disabled={!tree}
                onClick={() => layout().split('col', null)}
              />
            </>
          )}
          <AppearanceMenu />
        </div>
      </header>
      <div className="screen-view__body">
        {shown ? (
          <SplitView
            node={shown}
            alone={shown.kind === 'leaf' && (runMode.browserMode || !zoomed)}
          />
        ) : (
          <div className="screen-view__empty" data-empty-group>
            <p className="screen-view__empty-title">{t('group.emptyTitle')}</p>
            <p className="screen-view__empty-hint">{t('group.emptyHint')}</p>
            <Button variant="primary" icon={<Plus />} onClick={() => layout().reset(null)}>
              {t('live.pane.newConversation')}
            </Button>
          </div>
        )}
      </div>
    </main>
  );
}

function ScreenTabs() {
  const { t } = useTranslation('session');
  const groups = useLayoutStore((state) => state.groups);
  const activeGroupId = useLayoutStore((state) => state.activeGroupId);
  const ephemeralGroupId = useLayoutStore((state) => state.ephemeralGroupId);
  const layout = useLayoutStore.getState;
  const project = projectOf(groups.find((group) => group.id === activeGroupId));
  const mine = projectGroups(groups, project);
  const contentLabel = (content: PaneContent) => {
    if (content.kind === 'terminal') return content.name ?? t('live.pane.terminal');
    if (content.kind === 'files') return t('live.pane.files');
    return content.path.split(/[\\/]/).pop() ?? content.path;
  };
  const label = (group: Group, index: number) =>
    groupLabel(
      group,
      index,
      (n) => t('group.defaultName', { n }),
      contentLabel,
      () => t('live.pane.conversation'),
    );

  return (
    <div className="screen-tabs" role="tablist" aria-label={t('group.tabs')}>
      {mine.map((group, index) => {
        const active = group.id === activeGroupId;
        return (
          <div
            key={group.id}
            className="screen-tabs__tab"
            data-group-tab={group.id}
            data-active={active || undefined}
            data-ephemeral={group.id === ephemeralGroupId || undefined}
          >
            <button
              type="button"
              role="tab"
              aria-selected={active}
              className="screen-tabs__label"
              onClick={() => layout().setActiveGroup(group.id)}
            >
              {label(group, index)}
            </button>
            <IconButton
              size="sm"
              className="screen-tabs__close"
              label={t('group.close')}
              icon={<X />}
              onClick={() => layout().closeGroup(group.id)}
            />
          </div>
        );
      })}
      <IconButton
        label={t('group.newScreen')}
        icon={<Plus />}
        onClick={() => layout().addGroup()}
      />
    </div>
  );
}
