import { expect, it } from 'vitest';
import { zoomKeyAction } from './zoomKeys';

const key = (key: string, extra: object = {}) => ({
  key,
  code: '',
  ctrlKey: true,
  metaKey: false,
  altKey: false,
  ...extra,
});

it.each([
  [key('+'), 'in'],
  [key('='), 'in'],
  [key('', { code: 'NumpadAdd' }), 'in'],
  [key('_'), 'out'],
  [key('-', { ctrlKey: false, metaKey: true }), 'out'],
  [key('0'), 'reset'],
  [key('', { code: 'Numpad0' }), 'reset'],
  [key('+', { altKey: true }), null],
  [key('+', { ctrlKey: false }), null],
  [key('k'), null],
])('%o: %s', (event, action) => {
  expect(zoomKeyAction(event)).toBe(action);
});
