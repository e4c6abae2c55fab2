import { beforeAll, describe, expect, it } from 'vitest';
import { shippedLocales } from '../core/locale';
import { NAMESPACES, type Texts } from './catalogue';
import { formatUnit } from './format';
import { catalogues } from './allCatalogues';
import { i18n } from '.';
import { setupI18n } from '../testing/i18n';

function textKeys(texts: Texts, prefix = ''): string[] {
  return Object.entries(texts).flatMap(([key, value]) =>
    typeof value === 'string' ? [prefix + key] : textKeys(value, `${prefix}${key}.`),
  );
}

// Languages with a single plural category carry only the "_other" form.
const withoutPluralSuffix = (key: string) => key.replace(/_(one|other)$/, '');

beforeAll(() => {
  setupI18n('en');
  // Plural and placeholder behaviour is the framework's; a small bundle pins it down.
  const bundles: Record<string, Record<string, string>> = {
    en: { item_one: '{{count}} file', item_other: '{{count}} files', hello: 'Hello {{name}}' },
    fr: { item_one: '{{count}} fichier', item_other: '{{count}} fichiers' },
    ko: { item_other: '파일 {{count}}개' },
  };
  for (const [language, texts] of Object.entries(bundles))
    i18n.addResourceBundle(language, 'probe', texts);
});

describe('catalogues', () => {
  const english = catalogues.en!;

  it('exist for exactly the shipped languages', () => {
    expect(Object.keys(catalogues)).toEqual(shippedLocales.map((record) => record.code));
  });

  it.each(shippedLocales.map((record) => record.code))('%s has the namespaces in order', (code) => {
    expect(Object.keys(catalogues[code]!)).toEqual([...NAMESPACES]);
  });

  it.each(shippedLocales.map((record) => record.code))('%s has the English keys', (code) => {
    for (const namespace of NAMESPACES) {
      const keys = new Set(textKeys(catalogues[code]![namespace]).map(withoutPluralSuffix));
      const englishKeys = new Set(textKeys(english[namespace]).map(withoutPluralSuffix));
      expect([...keys].sort(), namespace).toEqual([...englishKeys].sort());
    }
  });

  it.each(shippedLocales.map((record) => record.code))('%s has no empty text', (code) => {
    for (const namespace of NAMESPACES)
      for (const key of textKeys(catalogues[code]![namespace]))
        expect(i18n.getResource(code, namespace, key), `${namespace}:${key}`).not.toBe('');
  });
});

describe('lookups', () => {
  it.each([
    ['en', 1, '1 file'],
    ['en', 0, '0 files'],
    ['fr', 0, '0 fichier'],
    ['fr', 2, '2 fichiers'],
    ['ko', 1, '파일 1개'],
  ])('%s with count %d', async (language, count, expected) => {
    await i18n.changeLanguage(language);
    expect(i18n.t('probe:item', { count })).toBe(expected);
  });

  it.each([
    ['a text missing in German falls back to English', 'de', 'probe:hello', 'Hello Ada'],
    ['a key missing everywhere shows the key', 'de', 'pages:no.such.key', 'no.such.key'],
    ['a translated text', 'de', 'pages:notFound.hint', 'Diese Seite existiert nicht.'],
    ['the default namespace is common', 'ja', 'actions.cancel', 'キャンセル'],
  ])('%s', async (_name, language, key, expected) => {
    await i18n.changeLanguage(language);
    expect(i18n.t(key, { name: 'Ada' })).toBe(expected);
  });

  it('inserts values unescaped and leaves missing placeholders empty', async () => {
    await i18n.changeLanguage('en');
    expect(i18n.t('probe:hello', { name: '<b>&' })).toBe('Hello <b>&');
    expect(i18n.t('probe:hello')).toBe('Hello ');
  });
});

describe('formatUnit', () => {
  it.each([
    ['en', 3, 'minute', 0, '3m'],
    ['en', 2.5, 'day', 1, '2.5d'],
    ['en', 2, 'day', 1, '2.0d'],
    ['de', 3, 'minute', 0, '3 Min.'],
    ['fr', 3, 'minute', 0, '3 min'],
    // Back to a language formatted before: formatters are kept per language.
    ['en', 3, 'minute', 0, '3m'],
  ])('%s %d %s', async (language, value, unit, digits, expected) => {
    await i18n.changeLanguage(language);
    // French and others separate with a narrow no-break space.
    expect(formatUnit(value, unit, digits).replace(/\s/g, ' ')).toBe(expected);
  });
});
