import { LayoutPanelLeft, Plus } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { isMac } from '../../bridge/keyboard';
import { useLayoutStore } from '../../stores/layout';
import { usePaneDragStore } from '../../stores/paneDrag';
import { Button } from '../../ui/Button/Button';

/** A screen without panes: where a dragged pane or conversation can land. */
export function EmptyScreen() {
  const { t } = useTranslation('session');
  const dragging = usePaneDragStore((state) => state.active !== null);
  return (
    <div className="empty-screen" data-empty-group data-drop-target={dragging || undefined}>
      <span className="empty-screen__mark" aria-hidden>
        <LayoutPanelLeft />
      </span>
      <p className="empty-screen__title">{t('screens.empty.title')}</p>
      <p className="empty-screen__hint">
        {t('screens.empty.hint', { shortcut: isMac() ? '⌘D' : 'Ctrl+D' })}
      </p>
      <Button
        variant="primary"
        icon={<Plus />}
        onClick={() => useLayoutStore.getState().reset(null)}
      >
        {t('screens.empty.newSession')}
      </Button>
    </div>
  );
}
