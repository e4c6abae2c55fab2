import i18n from 'i18next';
import { initReactI18next } from 'react-i18next';
import { DEFAULT_LOCALE, type LocaleCode } from '../core/locale';
import { NAMESPACES, type Catalogue } from './catalogue';
import { de } from './locales/de';
import { en } from './locales/en';
import { es } from './locales/es';
import { fr } from './locales/fr';
import { ja } from './locales/ja';
import { ko } from './locales/ko';
import { zhHans } from './locales/zh-Hans';

export const catalogues: Record<string, Catalogue> = {
  en,
  'zh-Hans': zhHans,
  ja,
  es,
  de,
  fr,
  ko,
};

/** Once, before anything renders; the catalogues are in the bundle, so this is synchronous. */
export function setupI18n(language: LocaleCode): typeof i18n {
  if (i18n.isInitialized) return i18n;
  void i18n.use(initReactI18next).init({
    // The framework adds later bundles into the object it is given; the catalogues stay as built.
    resources: structuredClone(catalogues),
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

export { i18n };
