import type { LocaleCode } from '../core/locale';
import { setupI18n as setupPageI18n } from '../i18n';
import { en } from '../i18n/locales/en';

/** Tests draw in English at once, as the page does once its first language has loaded. */
export function setupI18n(language: LocaleCode) {
  return setupPageI18n(language, en);
}
