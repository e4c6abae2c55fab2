import { useEffect, type ReactNode } from 'react';
import { runMode } from '../../bridge/runMode';
import { setWebviewZoom } from '../../bridge/shell';
import { zoomKeyAction } from '../../core/zoomKeys';
import { usePreferencesStore } from '../../stores/preferences';

/** Desktop only: in a browser the browser's own zoom applies. */
export function ZoomProvider({ children }: { children: ReactNode }) {
  const zoom = usePreferencesStore((state) => state.zoom);

  useEffect(() => {
    if (!runMode.desktop) return;
    document.documentElement.style.setProperty('--zoom', String(zoom));
    void setWebviewZoom(zoom);
  }, [zoom]);

  useEffect(() => {
    if (!runMode.desktop) return;
    const onKey = (event: KeyboardEvent) => {
      const action = zoomKeyAction(event);
      if (!action) return;
      event.preventDefault();
      const preferences = usePreferencesStore.getState();
      if (action === 'reset') preferences.resetZoom();
      else preferences.zoomBy(action === 'in' ? 1 : -1);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  return children;
}
