import { describe, expect, it } from 'vitest';
import { formatSize, textHead } from './chipPreview';

describe('the preview of an attached file', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1535, '1 KB'],
    [1536, '2 KB'],
    [1024 * 1024 - 1, '1024 KB'],
    [1024 * 1024, '1.0 MB'],
    [5.25 * 1024 * 1024, '5.3 MB'],
  ])('writes %i bytes as %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each([
    ['one line', 'one line', 1],
    ['a\nb\n', 'a\nb', 2],
    ['a\r\nb', 'a\nb', 2],
    [
      Array.from({ length: 12 }, (_, i) => `row ${i + 1}`).join('\n'),
      Array.from({ length: 8 }, (_, i) => `row ${i + 1}`).join('\n'),
      12,
    ],
    ['\n\n', '\n', 2],
  ])('shows the head of %j', (text, head, lines) => {
    expect(textHead(text)).toEqual({ head, lines });
  });
});
