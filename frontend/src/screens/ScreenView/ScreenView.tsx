import { Columns2, Rows2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { runMode } from '../../bridge/runMode';
import { findLeaf, leaves, recentScreens, type LayoutNode } from '../../core/layoutTree';
import type { Group } from '../../core/layoutGroups';
import { mountedScreens, RECENT_SCREENS, type ScreenPresence } from '../../core/screenView';
import { useNarrowLayout } from '../../hooks/useNarrowLayout';
import { useLayoutStore } from '../../stores/layout';
import { AppearanceMenu } from '../../components/AppearanceMenu/AppearanceMenu';
import { IconButton } from '../../ui/IconButton/IconButton';
import { SplitView } from '../../components/SplitView/SplitView';
import { EmptyScreen } from './EmptyScreen';
import { ScreenTabBar } from './ScreenTabBar';
import { useScreenSync } from './useScreenSync';
import './ScreenView.css';

/** The work area: the screens of the active project, each a set of split panes. */
export function ScreenView() {
  const { t } = useTranslation('session');
  const narrow = useNarrowLayout();
  const groups = useLayoutStore((state) => state.groups);
  const activeGroupId = useLayoutStore((state) => state.activeGroupId);
  const tree = useLayoutStore((state) => state.tree);
  const focusedLeafId = useLayoutStore((state) => state.focusedLeafId);
  const layout = useLayoutStore.getState;
  // The active screen moves to the front of the recent ones as soon as it changes.
  const [recent, setRecent] = useState<string[]>(() => [activeGroupId]);
  if (recent[0] !== activeGroupId) setRecent(recentScreens(recent, activeGroupId, RECENT_SCREENS));
  useScreenSync();

  // A narrow window, or a browser on another device, shows one pane at a time: the focused one.
  const single = runMode.browserMode || narrow;
  const focused = findLeaf(tree, focusedLeafId ?? '');

  return (
    <main className="screen-view">
      <h1 className="visually-hidden">{t('live.title')}</h1>
      <header className="screen-view__bar">
        <ScreenTabBar />
        <div className="screen-view__tools">
          {!single && (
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
        {single ? (
          <SingleScreen focused={focused ?? leaves(tree)[0]} />
        ) : (
          mountedScreens(groups, activeGroupId, recent).map(({ group, presence }) => (
            <Screen key={group.id} group={group} presence={presence} />
          ))
        )}
      </div>
    </main>
  );
}

function SingleScreen({ focused }: { focused: LayoutNode | undefined }) {
  if (!focused) return <EmptyScreen />;
  return (
    <div className="screen-view__screen" data-presence="visible">
      <SplitView node={focused} alone panes={1} />
    </div>
  );
}

/** One screen: visible when active; hidden ones keep their panes alive, some also their layout. */
function Screen({ group, presence }: { group: Group; presence: ScreenPresence }) {
  const zoomed = group.zoomedLeafId ? findLeaf(group.tree, group.zoomedLeafId) : undefined;
  const shown = zoomed ?? group.tree;
  if (!shown) return presence === 'visible' ? <EmptyScreen /> : null;
  return (
    <div
      className="screen-view__screen"
      data-screen-id={group.id}
      data-presence={presence}
      aria-hidden={presence !== 'visible' || undefined}
      inert={presence !== 'visible'}
    >
      <SplitView
        node={shown}
        alone={shown.kind === 'leaf' && !zoomed}
        panes={zoomed ? 1 : leaves(shown).length}
      />
    </div>
  );
}
