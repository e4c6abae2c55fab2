import { useSyncExternalStore } from 'react';
import { runMode } from '../bridge/runMode';
import { usePreferencesStore } from '../stores/preferences';

export const NARROW_WIDTH = 768;

function subscribe(onChange: () => void) {
  window.addEventListener('resize', onChange);
  return () => window.removeEventListener('resize', onChange);
}

/** The drawer layout of small windows; on the desktop the zoom counts too. */
export function useNarrowLayout(): boolean {
  const width = useSyncExternalStore(subscribe, () => window.innerWidth);
  const zoom = usePreferencesStore((state) => state.zoom);
  if (width > NARROW_WIDTH) return false;
  return runMode.desktop ? width * zoom <= NARROW_WIDTH : true;
}
