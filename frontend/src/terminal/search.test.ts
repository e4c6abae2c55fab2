import { expect, it } from 'vitest';
import { counterOf, isNoMatchFailure, searchable } from './search';

it.each([
  ['', false],
  ['a', true],
  ['x'.repeat(2048), true],
  ['x'.repeat(2049), false],
  // Bytes, not characters: 683 three-byte characters are 2049 bytes.
  ['€'.repeat(682), true],
  ['€'.repeat(683), false],
])('a query of %#: searched %s', (query, expected) => {
  expect(searchable(query)).toBe(expected);
});

it('reads the counter and the helper complaint that means no match', () => {
  expect(counterOf('', -1, 0)).toEqual({ kind: 'none' });
  expect(counterOf('x', -1, 0)).toEqual({ kind: 'empty' });
  expect(counterOf('x', 2, 7)).toEqual({ kind: 'at', n: 3, of: 7 });
  expect(isNoMatchFailure(new Error('Search Only Accepts Positive Integers'))).toBe(true);
  expect(isNoMatchFailure(new Error('out of memory'))).toBe(false);
});
