import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';
import { detectLocale, locales } from './locale';
import { readTheme, resolveTheme } from './preferences';
import { STORAGE_KEYS } from './storageKeys';

const script = readFileSync(join(import.meta.dirname, '../../public/start-theme.js'), 'utf8');

/** The attributes the static page's script sets on the page, run as the page runs it. */
function runStartScript(
  stored: Record<string, string>,
  prefersDark: boolean | 'fails',
  language?: string,
) {
  const attributes: Record<string, string> = {};
  runInNewContext(script, {
    window: {
      localStorage: { getItem: (key: string) => stored[key] ?? null },
      navigator: { language },
      matchMedia: () => {
        if (prefersDark === 'fails') throw new Error('no media queries');
        return { matches: prefersDark };
      },
    },
    document: {
      documentElement: {
        setAttribute: (name: string, value: string) => (attributes[name] = value),
      },
    },
  });
  return attributes;
}

const themeOfStartScript = (stored: Record<string, string>, prefersDark: boolean | 'fails') =>
  runStartScript(stored, prefersDark)['data-theme'];

describe('the theme of the static page', () => {
  const cases: [Record<string, string>, boolean | 'fails'][] = [
    [{}, false],
    [{}, true],
    [{}, 'fails'],
    [{ [STORAGE_KEYS.theme]: 'dark' }, false],
    [{ [STORAGE_KEYS.theme]: 'light' }, true],
    [{ [STORAGE_KEYS.theme]: 'warm' }, true],
    [{ [STORAGE_KEYS.theme]: 'system' }, true],
    [{ [STORAGE_KEYS.theme]: 'system' }, false],
    [{ [STORAGE_KEYS.theme]: 'neon' }, true],
    [{ [STORAGE_KEYS.themeLegacy]: 'dark' }, false],
    [{ [STORAGE_KEYS.theme]: 'light', [STORAGE_KEYS.themeLegacy]: 'dark' }, false],
    [{ [STORAGE_KEYS.theme]: 'neon', [STORAGE_KEYS.themeLegacy]: 'warm' }, true],
  ];
  it.each(cases)('with %o stored and a dark system %s, is the store’s', (stored, prefersDark) => {
    const dark = prefersDark === true;
    const { theme } = readTheme({
      stored: stored[STORAGE_KEYS.theme] ?? null,
      legacy: stored[STORAGE_KEYS.themeLegacy] ?? null,
      prefersDark: dark,
    });
    expect(themeOfStartScript(stored, prefersDark)).toBe(resolveTheme(theme, dark));
  });

  it('is light when the page may not read its storage', () => {
    const attributes: Record<string, string> = {};
    runInNewContext(script, {
      window: {
        get localStorage(): never {
          throw new Error('storage refused');
        },
        matchMedia: () => ({ matches: false }),
      },
      document: {
        documentElement: {
          setAttribute: (name: string, value: string) => (attributes[name] = value),
        },
      },
    });
    expect(attributes['data-theme']).toBe('light');
    expect(attributes['data-start-locale']).toBe('en');
  });
});

describe('the language of the static page', () => {
  const tags = [
    ...locales.map((record) => record.code),
    'zh-CN',
    'JA-jp',
    'de-AT',
    'fr_FR',
    'xx',
    '',
  ];
  const cases: [string | undefined, string | undefined][] = [
    [undefined, undefined],
    [undefined, 'de-DE'],
    ...tags.map((tag): [string, string] => [tag, 'ja-JP']),
    ...tags.map((tag): [undefined, string] => [undefined, tag]),
  ];
  it.each(cases)('with %o stored and the browser in %o, is the store’s', (stored, language) => {
    const attributes = runStartScript(
      stored === undefined ? {} : { [STORAGE_KEYS.locale]: stored },
      false,
      language,
    );
    const locale = detectLocale({ stored: () => stored ?? null, browserLanguage: language });
    expect(attributes['data-start-locale']).toBe(locale);
    expect(attributes.lang).toBe(locale);
  });
});
