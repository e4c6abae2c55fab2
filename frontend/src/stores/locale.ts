import { create } from 'zustand';
import { detectLocale, LOCALE_STORAGE_KEY, normalizeLocale, type LocaleCode } from '../core/locale';

interface LocaleState {
  locale: LocaleCode;
  setLocale: (code: string) => void;
}

function pageSources() {
  if (typeof window === 'undefined') return undefined;
  return {
    stored: () => window.localStorage.getItem(LOCALE_STORAGE_KEY),
    browserLanguage: window.navigator.language,
  };
}

export const useLocaleStore = create<LocaleState>()((set) => ({
  locale: detectLocale(pageSources()),
  setLocale: (code) => {
    const locale = normalizeLocale(code);
    try {
      window.localStorage.setItem(LOCALE_STORAGE_KEY, locale);
    } catch {
      // The choice still applies to this page; only the next load forgets it.
    }
    set({ locale });
  },
}));
