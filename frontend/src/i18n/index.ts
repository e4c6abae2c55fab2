import i18n, { type BackendModule } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { DEFAULT_LOCALE, type LocaleCode } from '../core/locale';
import { NAMESPACES, type Catalogue } from './catalogue';

// Every language loads as a chunk of its own, English too (the fallback, loaded with the first
// language), so the page's first script carries none of them.
const languages: Record<string, () => Promise<Catalogue>> = {
  en: () => import('./locales/en').then((module) => module.en),
  'zh-Hans': () => import('./locales/zh-Hans').then((module) => module.zhHans),
  ja: () => import('./locales/ja').then((module) => module.ja),
  es: () => import('./locales/es').then((module) => module.es),
  de: () => import('./locales/de').then((module) => module.de),
  fr: () => import('./locales/fr').then((module) => module.fr),
  ko: () => import('./locales/ko').then((module) => module.ko),
};

const languageChunks: BackendModule = {
  type: 'backend',
  init: () => undefined,
  read(language, namespace, callback) {
    const load = languages[language];
    if (!load) {
      callback(null, {});
      return;
    }
    load().then(
      (catalogue) => callback(null, catalogue[namespace as keyof Catalogue] ?? {}),
      (error: unknown) => callback(error instanceof Error ? error : new Error(String(error)), null),
    );
  },
};

/**
 * Once, before anything renders; wait for `languageReady` before drawing. With `english` given,
 * English is ready at once.
 */
export function setupI18n(language: LocaleCode, english?: Catalogue): typeof i18n {
  if (i18n.isInitialized) return i18n;
  void i18n
    .use(languageChunks)
    .use(initReactI18next)
    .init({
      // The framework adds later bundles into the object it is given; the catalogue stays as built.
      resources: english ? { en: structuredClone(english) } : {},
      partialBundledLanguages: true,
      lng: language,
      fallbackLng: DEFAULT_LOCALE,
      defaultNS: 'common',
      ns: [...NAMESPACES],
      // The view layer escapes what it renders; a placeholder without a value shows nothing.
      interpolation: { escapeValue: false },
      missingInterpolationHandler: () => '',
      returnNull: false,
      initAsync: false,
    });
  return i18n;
}

/** Settles once the language's texts and English's are loaded, so the first frame has its words. */
export function languageReady(language: LocaleCode): Promise<void> {
  return i18n.loadLanguages([language, DEFAULT_LOCALE]).catch(() => undefined);
}

export { i18n };
