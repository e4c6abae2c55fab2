import { describe, expect, it } from 'vitest';
import { lineCount } from './highlight';
import { blocksInView, lineAt, lineStarts, linesOf } from './lineIndex';

describe('the line index of the read-only view', () => {
  it.each(['', 'a', 'a\n', 'a\nb', 'a\n\n', '\n\nx\ny\n'])(
    '%j: as many lines as numbered',
    (code) => {
      const starts = lineStarts(code);
      expect(starts.length).toBe(lineCount(code));
      expect(linesOf(code, starts, 0, starts.length)).toBe(code);
    },
  );

  it('takes any run of lines with their breaks', () => {
    const code = Array.from({ length: 10 }, (_, i) => `line ${i}`).join('\n');
    const starts = lineStarts(code);
    expect(linesOf(code, starts, 3, 5)).toBe('line 3\nline 4\n');
    expect(linesOf(code, starts, 8, 10)).toBe('line 8\nline 9');
  });

  it('names the line of any character, its break included', () => {
    const starts = lineStarts('ab\n\ncd\n');
    expect([0, 1, 2, 3, 4, 5, 6].map((offset) => lineAt(starts, offset))).toEqual([
      0, 0, 0, 1, 2, 2, 2,
    ]);
  });

  it.each([
    [0, 500, { first: 0, last: 0 }],
    [-900, 500, { first: 0, last: 0 }],
    [3900, 4100, { first: 0, last: 1 }],
    [8000, 12000, { first: 2, last: 3 }],
    [1e9, 2e9, { first: 4, last: 4 }],
  ])('pixels %d to %d meet blocks %j', (top, bottom, blocks) => {
    expect(blocksInView(top, bottom, 20, 200, 5)).toEqual(blocks);
  });
});
