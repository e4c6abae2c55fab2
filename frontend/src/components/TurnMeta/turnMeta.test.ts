import { describe, expect, it } from 'vitest';
import { costText, replyDuration, shortTokens } from './turnMeta';

const plain = (value: number, digits: number) => value.toFixed(digits);

describe('turn meta numbers', () => {
  it.each([
    [420.4, [[420, 'millisecond']]],
    [999.6, [[1, 'second']]],
    [4260, [[4.3, 'second']]],
    [59_940, [[59.9, 'second']]],
    [59_960, [[1, 'minute']]],
    [119_600, [[2, 'minute']]],
    [
      125_400,
      [
        [2, 'minute'],
        [5, 'second'],
      ],
    ],
  ])('%d ms reads %j', (ms, parts) => {
    expect(replyDuration(ms).map((part) => [part.value, part.unit])).toEqual(parts);
  });

  it.each([
    [950, '950'],
    [1234, '1.2k'],
    [9999, '10.0k'],
    [200_000, '200k'],
    [1_500_000, '1.50M'],
  ])('%d tokens read %s', (count, text) => {
    expect(shortTokens(count, plain)).toBe(text);
  });

  it.each([
    [0, null],
    [0.004, '<$0.01'],
    [0.126, '$0.13'],
  ])('cost %d reads %s', (cost, text) => {
    expect(costText(cost)).toBe(text);
  });
});
