import { STORAGE_KEYS } from './storageKeys';

export type LocaleCode = 'en' | 'zh-Hans' | 'ja' | 'es' | 'de' | 'fr' | 'ko' | 'pt-BR' | 'ar';

export interface LocaleRecord {
  code: LocaleCode;
  label: string;
  nativeName: string;
  dir: 'ltr' | 'rtl';
  /** Only shipped languages have catalogues and can be chosen. */
  shipped: boolean;
}

export const LOCALE_STORAGE_KEY = STORAGE_KEYS.locale;
export const DEFAULT_LOCALE: LocaleCode = 'en';

export const locales: readonly LocaleRecord[] = [
  { code: 'en', label: 'English', nativeName: 'English', dir: 'ltr', shipped: true },
  {
    code: 'zh-Hans',
    label: 'Simplified Chinese',
    nativeName: '简体中文',
    dir: 'ltr',
    shipped: true,
  },
  { code: 'ja', label: 'Japanese', nativeName: '日本語', dir: 'ltr', shipped: true },
  { code: 'es', label: 'Spanish', nativeName: 'Español', dir: 'ltr', shipped: true },
  { code: 'de', label: 'German', nativeName: 'Deutsch', dir: 'ltr', shipped: true },
  { code: 'fr', label: 'French', nativeName: 'Français', dir: 'ltr', shipped: true },
  { code: 'ko', label: 'Korean', nativeName: '한국어', dir: 'ltr', shipped: true },
  {
    code: 'pt-BR',
    label: 'Portuguese (Brazil)',
    nativeName: 'Português (Brasil)',
    dir: 'ltr',
    shipped: false,
  },
  { code: 'ar', label: 'Arabic', nativeName: 'العربية', dir: 'rtl', shipped: false },
];

export const shippedLocales: readonly LocaleRecord[] = locales.filter((record) => record.shipped);

export function findLocale(code: string): LocaleRecord | undefined {
  return locales.find((record) => record.code === code);
}

const primarySubtag = (tag: string) => tag.toLowerCase().split('-')[0];

export function normalizeLocale(tag: string | null | undefined): LocaleCode {
  if (!tag) return DEFAULT_LOCALE;
  const lower = tag.toLowerCase();
  const exact = shippedLocales.find((record) => record.code.toLowerCase() === lower);
  if (exact) return exact.code;
  const primary = primarySubtag(tag);
  const sameLanguage = shippedLocales.find((record) => primarySubtag(record.code) === primary);
  return sameLanguage?.code ?? DEFAULT_LOCALE;
}

export interface LocaleSources {
  /** The stored choice; a storage that cannot be read counts as none. */
  stored: () => string | null;
  browserLanguage: string | undefined;
}

export function detectLocale(sources: LocaleSources | undefined): LocaleCode {
  if (!sources) return DEFAULT_LOCALE;
  let stored: string | null = null;
  try {
    stored = sources.stored();
  } catch {
    stored = null;
  }
  return normalizeLocale(stored ?? sources.browserLanguage);
}
