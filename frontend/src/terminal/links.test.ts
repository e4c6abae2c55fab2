import { expect, it } from 'vitest';
import { findLinks, lineText } from './links';

it.each([
  ['see https://example.org/a?b=1. and more', [['https://example.org/a?b=1', 'url']]],
  ['error in src/main.py:12:4, fix it', [['src/main.py', 'path']]],
  ['wrote ~/results/plot.png!', [['~/results/plot.png', 'path']]],
  [
    'open notes.md or /tmp/x/',
    [
      ['notes.md', 'path'],
      ['/tmp/x/', 'path'],
    ],
  ],
  ['version 1.2.3 and 42', []],
  [
    '(https://a.example/x) and ./run.sh',
    [
      ['https://a.example/x', 'url'],
      ['./run.sh', 'path'],
    ],
  ],
])('%j', (text, expected) => {
  expect(findLinks(text).map((link) => [link.text, link.kind])).toEqual(expected);
});

it('maps characters to cells, wide ones taking two and their spacer none', () => {
  const cells = [
    { chars: '表', width: 2 },
    { chars: '', width: 0 },
    { chars: 'a', width: 1 },
    { chars: '', width: 1 },
    { chars: 'b', width: 1 },
  ];
  expect(lineText(cells)).toEqual({ text: '表a b', columns: [0, 2, 3, 4] });
});
