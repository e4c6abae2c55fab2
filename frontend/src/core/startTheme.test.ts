import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { describe, expect, it } from 'vitest';
import { readTheme, resolveTheme } from './preferences';
import { STORAGE_KEYS } from './storageKeys';

const script = readFileSync(join(import.meta.dirname, '../../public/start-theme.js'), 'utf8');

/** The theme the static page's script sets, run as the page runs it. */
function themeOfStartScript(stored: Record<string, string>, prefersDark: boolean | 'fails') {
  const attributes: Record<string, string> = {};
  runInNewContext(script, {
    window: {
      localStorage: { getItem: (key: string) => stored[key] ?? null },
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
  return attributes['data-theme'];
}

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
  });
});
