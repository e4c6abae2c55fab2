import { useEffect, type ReactNode } from 'react';
import { findLocale } from '../../core/locale';
import { i18n } from '../../i18n';
import { usePreferencesStore } from '../../stores/preferences';

export function LanguageProvider({ children }: { children: ReactNode }) {
  const locale = usePreferencesStore((state) => state.locale);
  useEffect(() => {
    void i18n.changeLanguage(locale);
    document.documentElement.lang = locale;
    document.documentElement.dir = findLocale(locale)?.dir ?? 'ltr';
  }, [locale]);
  return children;
}
