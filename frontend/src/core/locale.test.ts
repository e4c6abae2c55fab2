import { describe, expect, it } from 'vitest';
import { detectLocale, findLocale, normalizeLocale, shippedLocales } from './locale';

describe('normalizeLocale', () => {
  it.each([
    ['ZH-hans', 'zh-Hans'],
    ['zh-TW', 'zh-Hans'],
    ['zh', 'zh-Hans'],
    ['en-GB', 'en'],
    ['fr-CA', 'fr'],
    ['ko-KR', 'ko'],
    ['pt-BR', 'en'],
    ['ar', 'en'],
    ['sv-SE', 'en'],
    ['', 'en'],
    [null, 'en'],
    [undefined, 'en'],
  ])('%s gives %s', (tag, expected) => {
    expect(normalizeLocale(tag)).toBe(expected);
  });
});

describe('detectLocale', () => {
  const failing = () => {
    throw new Error('storage disabled');
  };
  it.each([
    ['no window', undefined, 'en'],
    ['stored choice wins', { stored: () => 'ZH-hans', browserLanguage: 'de-DE' }, 'zh-Hans'],
    ['stored unshipped language', { stored: () => 'pt-BR', browserLanguage: 'de-DE' }, 'en'],
    [
      'browser language when nothing stored',
      { stored: () => null, browserLanguage: 'ko-KR' },
      'ko',
    ],
    ['unknown browser language', { stored: () => null, browserLanguage: 'sv-SE' }, 'en'],
    ['unreadable storage', { stored: failing, browserLanguage: 'ja-JP' }, 'ja'],
    ['nothing at all', { stored: () => null, browserLanguage: undefined }, 'en'],
  ])('%s', (_name, sources, expected) => {
    expect(detectLocale(sources)).toBe(expected);
  });
});

it('lists the seven shipped languages in order and knows the direction of the others', () => {
  expect(shippedLocales.map((record) => record.code)).toEqual([
    'en',
    'zh-Hans',
    'ja',
    'es',
    'de',
    'fr',
    'ko',
  ]);
  expect(findLocale('ar')?.dir).toBe('rtl');
  expect(findLocale('xx')).toBeUndefined();
});
