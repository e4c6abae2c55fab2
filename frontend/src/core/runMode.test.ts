import { expect, it } from 'vitest';
import { computeRunMode } from './runMode';

it.each([
  ['no window', undefined, { desktop: false, browserMode: false, desktopApp: false }],
  ['plain browser', {}, { desktop: false, browserMode: false, desktopApp: false }],
  ['desktop', { __TAMSU__: {} }, { desktop: true, browserMode: false, desktopApp: true }],
  ['gateway page', { __VY_WEB__: true }, { desktop: false, browserMode: true, desktopApp: false }],
  [
    'truthy but not true',
    { __VY_WEB__: 'true' },
    { desktop: false, browserMode: false, desktopApp: false },
  ],
  [
    'desktop and gateway',
    { __TAMSU__: {}, __VY_WEB__: true },
    { desktop: true, browserMode: true, desktopApp: false },
  ],
])('%s', (_name, win, expected) => {
  expect(computeRunMode(win)).toEqual(expected);
});
