import { useEffect, type ReactNode } from 'react';
import { runMode } from '../../bridge/runMode';
import { setWindowTheme } from '../../bridge/shell';
import { resolveTheme } from '../../core/preferences';
import { usePreferencesStore } from '../../stores/preferences';

const DARK_QUERY = '(prefers-color-scheme: dark)';

function darkQuery(): MediaQueryList | null {
  try {
    return window.matchMedia(DARK_QUERY);
  } catch {
    return null;
  }
}

/** Applies the theme to the page and to the window; "system" follows the platform live. */
export function ThemeProvider({ children }: { children: ReactNode }) {
  const theme = usePreferencesStore((state) => state.theme);

  useEffect(() => {
    if (runMode.desktop && navigator.userAgent.includes('Mac')) {
      document.documentElement.setAttribute('data-vibrancy', '1');
    }
  }, []);

  useEffect(() => {
    const query = darkQuery();
    const apply = () => {
      const resolved = resolveTheme(theme, query?.matches ?? false);
      document.documentElement.setAttribute('data-theme', resolved);
      usePreferencesStore.getState().setResolvedTheme(resolved);
      void setWindowTheme(resolved);
    };
    apply();
    if (theme !== 'system' || !query) return;
    query.addEventListener('change', apply);
    return () => query.removeEventListener('change', apply);
  }, [theme]);

  return children;
}
