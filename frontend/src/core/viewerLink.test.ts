import { describe, expect, it } from 'vitest';
import { fileName, parseDetachedLink, viewerTitle, viewerUrl } from './viewerLink';

describe('parseDetachedLink', () => {
  it.each([
    [
      'both given in the desktop app',
      '?directory=%2Fw&path=a%2Fb.csv',
      true,
      { directory: '/w', path: 'a/b.csv' },
    ],
    ['empty directory', '?directory=&path=a.csv', true, null],
    ['empty path', '?directory=/w&path=', true, null],
    ['no parameters', '', true, null],
    ['browser mode or plain browser', '?directory=/w&path=a.csv', false, null],
  ])('%s', (_name, search, desktopApp, expected) => {
    expect(parseDetachedLink(search, desktopApp)).toEqual(expected);
  });
});

it('puts directory before path and round-trips awkward names', () => {
  const url = viewerUrl('C:\\Lab data', 'runs/a&b #1.csv');
  expect(url.startsWith('/detached?directory=')).toBe(true);
  expect(parseDetachedLink(url.slice('/detached'.length), true)).toEqual({
    directory: 'C:\\Lab data',
    path: 'runs/a&b #1.csv',
  });
});

it.each([
  ['own title', 'Spectrum', 'data/s.fits', 'Spectrum — Tamsu'],
  ['no title: file name', undefined, 'data\\sub/s.fits', 's.fits — Tamsu'],
  ['empty title: file name', '', 'notes.md', 'notes.md — Tamsu'],
])('viewer title with %s', (_name, title, path, expected) => {
  expect(viewerTitle(title, path)).toBe(expected);
});

it('file name of a trailing separator is empty', () => {
  expect(fileName('a/b/')).toBe('');
});
