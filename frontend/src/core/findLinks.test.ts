import { describe, expect, it } from 'vitest';
import { findLinks } from './findLinks';

const found = (text: string) => findLinks(text).map((link) => [link.kind, link.text]);

describe('findLinks', () => {
  it.each([
    ['See http://127.0.0.1:8888/a). next', [['url', 'http://127.0.0.1:8888/a']]],
    ['Go to https://example.org/x.', [['url', 'https://example.org/x']]],
    ['Error in src/main.py:12:5 here', [['path', 'src/main.py']]],
    ['at lib/util.ts:40, then', [['path', 'lib/util.ts']]],
    [
      'Open README.md, then a.b.c!',
      [
        ['path', 'README.md'],
        ['path', 'a.b.c'],
      ],
    ],
    ['pi is 3.14 in v2 and 1.2.3', []],
    ['names notes.2024 and data.toolongext', []],
    [
      '~/runs/out.log and ../up/x and ./here/',
      [
        ['path', '~/runs/out.log'],
        ['path', '../up/x'],
        ['path', './here/'],
      ],
    ],
    [
      'see https://a.org/b/c.py and d/e.py',
      [
        ['url', 'https://a.org/b/c.py'],
        ['path', 'd/e.py'],
      ],
    ],
    ['データ/結果.csv。', [['path', 'データ/結果.csv']]],
  ])('%j', (text, links) => {
    expect(found(text)).toEqual(links);
  });

  it('gives ranges whose end is the start plus the cleaned length', () => {
    const text = 'x src/main.py:12: y';
    const [link] = findLinks(text);
    expect(text.slice(link!.start, link!.end)).toBe('src/main.py');
  });
});
