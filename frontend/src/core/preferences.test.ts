import { describe, expect, it } from 'vitest';
import {
  displayFirstName,
  INSPECTOR_WIDTH,
  readContentFontSize,
  readPixels,
  readTheme,
  readZoom,
  SIDEBAR_WIDTH,
  toggledTheme,
  zoomedBy,
} from './preferences';

describe('zoom', () => {
  it.each([
    ['2.346', 2.35],
    ['7', 3],
    ['0', 1],
    ['-2', 1],
    ['0.2', 0.5],
    ['big', 1],
    ['', 1],
    [null, 1],
  ])('stored %s reads as %s', (stored, zoom) => {
    expect(readZoom(stored)).toBe(zoom);
  });

  it('steps stay on the tenth grid and stop at the limits', () => {
    expect(zoomedBy(2.95, 1)).toBe(3);
    expect(zoomedBy(3, 1)).toBe(3);
    expect(zoomedBy(1, 1)).toBe(1.1);
    let zoom = 1;
    for (let i = 0; i < 7; i++) zoom = zoomedBy(zoom, -1);
    expect(zoom).toBe(0.5);
    for (let i = 0; i < 3; i++) zoom = zoomedBy(zoom, 1);
    expect(zoom).toBe(0.8);
  });
});

describe('panel widths', () => {
  it.each([
    ['100', SIDEBAR_WIDTH, 184],
    ['0', SIDEBAR_WIDTH, 232],
    ['300.6', SIDEBAR_WIDTH, 300.6],
    ['9999', SIDEBAR_WIDTH, 340],
    ['wide', SIDEBAR_WIDTH, 232],
    [null, INSPECTOR_WIDTH, 560],
    ['200', INSPECTOR_WIDTH, 360],
  ])('stored %s reads as its clamp', (stored, range, width) => {
    expect(readPixels(stored, range)).toBe(width);
  });
});

it.each([
  ['11', 15],
  ['15.5', 15],
  ['12', 12],
  ['20', 20],
  ['21', 15],
  [null, 15],
])('content font size %s reads as %s', (stored, size) => {
  expect(readContentFontSize(stored)).toBe(size);
});

describe('theme', () => {
  it.each([
    [{ stored: 'warm', legacy: null, prefersDark: true }, 'light', 'light'],
    [{ stored: 'light', legacy: 'dark', prefersDark: true }, 'light', null],
    [{ stored: 'system', legacy: null, prefersDark: false }, 'system', null],
    [{ stored: 'sepia', legacy: 'dark', prefersDark: false }, 'dark', null],
    [{ stored: null, legacy: 'warm', prefersDark: true }, 'light', null],
    [{ stored: null, legacy: null, prefersDark: true }, 'dark', null],
    [{ stored: null, legacy: null, prefersDark: false }, 'light', null],
  ])('%o starts as %s, writing back %s', (sources, theme, writeBack) => {
    expect(readTheme(sources)).toEqual({ theme, writeBack });
  });

  it('toggling leaves system for light', () => {
    expect([toggledTheme('light'), toggledTheme('dark'), toggledTheme('system')]).toEqual([
      'dark',
      'light',
      'light',
    ]);
  });
});

it('a first name is shown with single blanks and at most 40 characters', () => {
  expect(displayFirstName('  Ada \t  Lovelace \n')).toBe('Ada Lovelace');
  expect(displayFirstName('x'.repeat(50))).toBe('x'.repeat(40));
  expect(displayFirstName('😀'.repeat(41))).toBe('😀'.repeat(40));
});
