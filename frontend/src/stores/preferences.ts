// The interface preferences every screen reads: theme, language, zoom, text size, panel widths and
// flags. Stored fields are written the moment they change.
import { create } from 'zustand';
import { detectLocale, normalizeLocale, type LocaleCode } from '../core/locale';
import {
  clampPixels,
  clampZoom,
  CONTENT_FONT_SIZE,
  flagText,
  INSPECTOR_WIDTH,
  limitFirstName,
  readContentFontSize,
  readFlag,
  readPixels,
  readTheme,
  readZoom,
  SIDEBAR_WIDTH,
  toggledTheme,
  zoomedBy,
  type ResolvedTheme,
  type Theme,
} from '../core/preferences';
import { pageStorage, readKey, STORAGE_KEYS, writeKey } from '../core/storageKeys';

export interface PreferencesState {
  theme: Theme;
  resolvedTheme: ResolvedTheme;
  locale: LocaleCode;
  zoom: number;
  contentFontSize: number;
  firstName: string;
  sidebarCollapsed: boolean;
  sidebarWidth: number;
  inspectorWidth: number;
  inspectorOpen: boolean;
  inspectorMaximized: boolean;
  isFullscreen: boolean;
  paletteOpen: boolean;
  chatSpace: boolean;
  composerDraft: string | null;

  setTheme: (theme: Theme) => void;
  toggleTheme: () => void;
  setResolvedTheme: (theme: ResolvedTheme) => void;
  setLocale: (code: string) => void;
  setZoom: (zoom: number) => void;
  zoomBy: (steps: number) => void;
  resetZoom: () => void;
  setContentFontSize: (size: number) => void;
  setFirstName: (name: string) => void;
  setSidebarCollapsed: (collapsed: boolean) => void;
  toggleSidebar: () => void;
  setSidebarWidth: (pixels: number) => void;
  setInspectorOpen: (open: boolean) => void;
  setInspectorWidth: (pixels: number) => void;
  setInspectorMaximized: (maximized: boolean) => void;
  setIsFullscreen: (fullscreen: boolean) => void;
  setPaletteOpen: (open: boolean) => void;
  setChatSpace: (chatSpace: boolean) => void;
  setComposerDraft: (draft: string | null) => void;
}

export function prefersDarkScheme(): boolean {
  try {
    return window.matchMedia('(prefers-color-scheme: dark)').matches;
  } catch {
    return false;
  }
}

function startTheme(): Theme {
  if (typeof window === 'undefined') return 'light';
  const storage = pageStorage();
  const { theme, writeBack } = readTheme({
    stored: readKey(storage, STORAGE_KEYS.theme),
    legacy: readKey(storage, STORAGE_KEYS.themeLegacy),
    prefersDark: prefersDarkScheme(),
  });
  if (writeBack) writeKey(storage, STORAGE_KEYS.theme, writeBack);
  return theme;
}

export function createPreferencesStore() {
  const storage = pageStorage();
  const read = (key: string) => readKey(storage, key);
  const write = (key: string, value: string) => writeKey(storage, key, value);

  return create<PreferencesState>()((set, get) => {
    const setTheme = (theme: Theme) => {
      write(STORAGE_KEYS.theme, theme);
      set({ theme });
    };
    const setZoom = (value: number) => {
      const zoom = clampZoom(value);
      write(STORAGE_KEYS.zoom, String(zoom));
      set({ zoom });
    };
    const setSidebarCollapsed = (sidebarCollapsed: boolean) => {
      write(STORAGE_KEYS.sidebarCollapsed, flagText(sidebarCollapsed));
      set({ sidebarCollapsed });
    };
    return {
      theme: startTheme(),
      resolvedTheme: 'light',
      locale: detectLocale(
        typeof window === 'undefined'
          ? undefined
          : { stored: () => read(STORAGE_KEYS.locale), browserLanguage: window.navigator.language },
      ),
      zoom: readZoom(read(STORAGE_KEYS.zoom)),
      contentFontSize: readContentFontSize(read(STORAGE_KEYS.contentFontSize)),
      firstName: limitFirstName(read(STORAGE_KEYS.firstName) ?? ''),
      sidebarCollapsed: readFlag(read(STORAGE_KEYS.sidebarCollapsed)),
      sidebarWidth: readPixels(read(STORAGE_KEYS.sidebarWidth), SIDEBAR_WIDTH),
      inspectorWidth: readPixels(read(STORAGE_KEYS.inspectorWidth), INSPECTOR_WIDTH),
      inspectorOpen: true,
      inspectorMaximized: false,
      isFullscreen: false,
      paletteOpen: false,
      chatSpace: false,
      composerDraft: null,

      setTheme,
      toggleTheme: () => setTheme(toggledTheme(get().theme)),
      setResolvedTheme: (resolvedTheme) => set({ resolvedTheme }),
      setLocale: (code) => {
        const locale = normalizeLocale(code);
        write(STORAGE_KEYS.locale, locale);
        set({ locale });
      },
      setZoom,
      zoomBy: (steps) => setZoom(zoomedBy(get().zoom, steps)),
      resetZoom: () => setZoom(1),
      setContentFontSize: (size) => {
        const contentFontSize = clampPixels(size, CONTENT_FONT_SIZE);
        write(STORAGE_KEYS.contentFontSize, String(contentFontSize));
        set({ contentFontSize });
      },
      setFirstName: (name) => {
        const firstName = limitFirstName(name);
        write(STORAGE_KEYS.firstName, firstName);
        set({ firstName });
      },
      setSidebarCollapsed,
      toggleSidebar: () => setSidebarCollapsed(!get().sidebarCollapsed),
      setSidebarWidth: (pixels) => {
        const sidebarWidth = clampPixels(pixels, SIDEBAR_WIDTH);
        write(STORAGE_KEYS.sidebarWidth, String(sidebarWidth));
        set({ sidebarWidth });
      },
      setInspectorOpen: (inspectorOpen) => set({ inspectorOpen }),
      setInspectorWidth: (pixels) => {
        const inspectorWidth = clampPixels(pixels, INSPECTOR_WIDTH);
        write(STORAGE_KEYS.inspectorWidth, String(inspectorWidth));
        set({ inspectorWidth });
      },
      setInspectorMaximized: (inspectorMaximized) => set({ inspectorMaximized }),
      setIsFullscreen: (isFullscreen) => set({ isFullscreen }),
      setPaletteOpen: (paletteOpen) => set({ paletteOpen }),
      setChatSpace: (chatSpace) => set({ chatSpace }),
      setComposerDraft: (composerDraft) => set({ composerDraft }),
    };
  });
}

export const usePreferencesStore = createPreferencesStore();
