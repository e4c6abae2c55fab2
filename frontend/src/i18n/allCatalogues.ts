// Every language at once, for checks that compare them; the app loads languages one by one.
import type { Catalogue } from './catalogue';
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
