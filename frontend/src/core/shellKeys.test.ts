import { describe, expect, it } from 'vitest';
import { shellKeyAction, wrappedScreen, type ShellKeyContext } from './shellKeys';

const live: ShellKeyContext = {
  pathname: '/live',
  narrow: false,
  browserMode: false,
  desktop: true,
  mac: false,
};
const key = (value: string, mods = '') => ({
  key: value,
  ctrlKey: mods.includes('c'),
  metaKey: mods.includes('m'),
  shiftKey: mods.includes('s'),
  altKey: mods.includes('a'),
});

describe('shortcuts', () => {
  it.each([
    ['Ctrl+B', key('b', 'c'), live, 'toggleSidebar'],
    ['Cmd+B', key('b', 'm'), live, 'toggleSidebar'],
    ['Ctrl+B on settings', key('b', 'c'), { ...live, pathname: '/settings/general' }, null],
    [
      'Ctrl+K in a browser, narrow',
      key('k', 'c'),
      { ...live, narrow: true, browserMode: true },
      'togglePalette',
    ],
    ['Ctrl+Shift+J', key('J', 'cs'), live, 'toggleJump'],
    ['Ctrl+Shift+Alt+J', key('J', 'csa'), live, null],
    ['Ctrl+Shift+J narrow', key('J', 'cs'), { ...live, narrow: true }, null],
    ['Ctrl+Shift+J in a browser', key('J', 'cs'), { ...live, browserMode: true }, null],
    ['Cmd+J on macOS', key('j', 'm'), { ...live, mac: true }, 'toggleJump'],
    ['Cmd+Shift+J on macOS', key('j', 'ms'), { ...live, mac: true }, null],
    ['Ctrl+D', key('d', 'c'), live, 'splitRight'],
    ['Ctrl+Shift+D', key('D', 'cs'), live, 'splitDown'],
    ['Ctrl+D off the live routes', key('d', 'c'), { ...live, pathname: '/files' }, null],
    ['Ctrl+D narrow', key('d', 'c'), { ...live, narrow: true }, null],
    ['Ctrl+T', key('t', 'c'), { ...live, pathname: '/live/ses_1' }, 'newScreen'],
    ['Ctrl+Shift+]', key(']', 'cs'), live, 'nextScreen'],
    ['Ctrl+Shift+[ as "{" on a US keyboard', key('{', 'cs'), live, 'previousScreen'],
    ['Ctrl+Shift+Enter', key('Enter', 'cs'), live, 'toggleZoom'],
    ['Ctrl+W', key('w', 'c'), live, 'closePane'],
    ['Ctrl+Alt+Up', key('ArrowUp', 'ca'), live, 'focusPrevious'],
    ['Ctrl+Alt+Right', key('ArrowRight', 'ca'), live, 'focusNext'],
    ['a plain letter', key('d'), live, null],
  ] as const)('%s', (_name, event, where, action) => {
    expect(shellKeyAction(event, where)).toBe(action);
  });
});

describe('going through screens', () => {
  it.each([
    [['a', 'b', 'c'], 'c', 1, 'a'],
    [['a', 'b', 'c'], 'a', -1, 'c'],
    [['a', 'b', 'c'], 'a', 1, 'b'],
    [['a'], 'a', 1, null],
    [['a', 'b'], 'x', 1, null],
  ] as const)('%j from %s by %d', (ids, active, step, next) => {
    expect(wrappedScreen([...ids], active, step)).toBe(next);
  });
});
