import { Columns2, Rows2, ZoomIn } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { useLayoutStore } from '../../stores/layout';
import { Menu, MenuChoice } from '../../ui/Menu/Menu';
import { SplitDestinationMenu } from '../../screens/ScreenView/SplitDestinationMenu';
import { splitBesideTerminal } from '../../terminal/split';
import { terminalSplitStores } from '../../hooks/terminalSplit';

export const PANE_ZOOMS = [0.5, 0.75, 0.9, 1, 1.25, 1.5] as const;

/** A conversation or a terminal beside the pane, working in `folder` (null: a new folder). */
export function splitPane(
  leafId: string,
  folder: string | null,
  dir: 'row' | 'col',
  what: 'session' | 'terminal',
): void {
  splitBesideTerminal(terminalSplitStores(), leafId, folder ?? undefined, dir, what);
}

export function PaneZoomMenu({ leafId, zoom }: { leafId: string; zoom: number }) {
  const { t } = useTranslation('session');
  return (
    <Menu
      align="end"
      trigger={
        <button
          type="button"
          className="pane-toggle"
          aria-label={t('group.zoom')}
          title={t('group.zoom')}
        >
          <ZoomIn />
          {zoom !== 1 && <span className="pane-toggle__label">{Math.round(zoom * 100)} %</span>}
        </button>
      }
    >
      <MenuChoice
        value={String(zoom)}
        onChange={(value) => useLayoutStore.getState().setLeafZoom(leafId, Number(value))}
        options={PANE_ZOOMS.map((value) => ({
          value: String(value),
          label: `${Math.round(value * 100)} %`,
        }))}
      />
    </Menu>
  );
}

export function PaneSplitMenus({ leafId, folder }: { leafId: string; folder: string | null }) {
  const { t } = useTranslation('session');
  return (
    <>
      <SplitDestinationMenu
        folder={folder}
        onSplit={(target) => splitPane(leafId, target, 'row', 'session')}
        onTerminal={() => splitPane(leafId, folder, 'row', 'terminal')}
        icon={<Columns2 />}
        label={t('splitInto.right')}
      />
      <SplitDestinationMenu
        folder={folder}
        onSplit={(target) => splitPane(leafId, target, 'col', 'session')}
        onTerminal={() => splitPane(leafId, folder, 'col', 'terminal')}
        icon={<Rows2 />}
        label={t('splitInto.down')}
      />
    </>
  );
}
