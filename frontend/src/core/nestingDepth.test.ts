import { describe, expect, it } from 'vitest';
import {
  bracketDepth,
  MARKDOWN_DEPTH_LIMIT,
  markdownDepth,
  markdownTooDeep,
  xmlDepth,
} from './nestingDepth';

const indentedList = (levels: number) =>
  Array.from({ length: levels }, (_, level) => `${'  '.repeat(level)}- item`).join('\n');

describe('markdownDepth', () => {
  it.each([
    [
      'plain prose, a bold run counting as two',
      'One line.\n\nAnother *with* **bold** and [a link](x).',
      2,
    ],
    ['a quote in a list', '- > quoted', 2],
    ['three quote markers with spaces', '> > > deep', 3],
    ['an ordered list in a list', '1. one\n   2) two', 2],
    ['a list nested by indentation', indentedList(5), 5],
    ['bold inside a link', '[**bold**](x)', 3],
    ['a star between spaces is no emphasis', 'a * b * c * d * e', 0],
    ['stars inside words close nothing they did not open', 'x*y*z and 2*3', 0],
    ['escaped brackets', '\\[\\[\\[ text', 0],
    ['a blank line ends the open brackets', '[[[ a\n\nb', 3],
    ['a dash with no space is no list', '-x', 0],
    ['a ten-digit number is no list', '1234567890. x', 0],
  ])('%s', (_, text, depth) => {
    expect(markdownDepth(text)).toBe(depth);
  });

  it('counts nothing inside fenced code, however it is indented', () => {
    const code = '```\n' + `${' '.repeat(400)}[[[[[[[[ >>>>>>\n`.repeat(3) + '```\nafter';
    expect(markdownDepth(code)).toBe(0);
    expect(markdownDepth('> ~~~\n' + '- '.repeat(200) + '\n> ~~~')).toBe(1);
  });

  it.each([
    ['nested list items', '- '.repeat(10_000) + 'x'],
    ['ordered items', '1. '.repeat(10_000) + 'x'],
    ['quote markers', '>'.repeat(10_000)],
    ['quotes and lists', '> - '.repeat(5_000) + 'x'],
    ['a list nested by indentation', indentedList(200)],
    ['an emphasis run', '*'.repeat(5_000) + 'x' + '*'.repeat(5_000)],
    ['emphasis opened word by word', '*a _'.repeat(2_000) + 'x' + '_ a*'.repeat(2_000)],
    ['strike-through opened word by word', '~~a '.repeat(3_000) + 'x' + ' a~~'.repeat(3_000)],
    ['nested brackets', '['.repeat(10_000) + 'x' + ']'.repeat(10_000)],
    ['nested images over lines', '![a\n'.repeat(3_000) + '](b)'.repeat(3_000)],
  ])('finds %s too deep, quickly', (_, text) => {
    const started = performance.now();
    expect(markdownTooDeep(text)).toBe(true);
    // Linear: a generous ceiling that a quadratic pass over these lengths would pass.
    expect(performance.now() - started).toBeLessThan(1_000);
  });

  it('lets through the deepest text it allows', () => {
    expect(markdownTooDeep('>'.repeat(MARKDOWN_DEPTH_LIMIT) + ' x')).toBe(false);
    expect(markdownTooDeep('>'.repeat(MARKDOWN_DEPTH_LIMIT + 1) + ' x')).toBe(true);
  });
});

describe('bracketDepth', () => {
  it.each([
    ['{"a": [1, {"b": 2}]}', 3],
    ['{"text": "[[[[{{{{"}', 1],
    ['{"text": "quote \\" [[[["}', 1],
    ['] ] } [', 1],
    ['', 0],
  ])('%s nests %i deep', (text, depth) => {
    expect(bracketDepth(text)).toBe(depth);
  });

  it('stops counting past its limit', () => {
    expect(bracketDepth('['.repeat(100_000), 10)).toBe(11);
  });
});

describe('xmlDepth', () => {
  it.each([
    ['elements', '<?xml version="1.0"?><a><b><c>text</c></b><b/></a>', 3],
    ['empty elements as no level', '<a><b/><b /><b x="1"/></a>', 1],
    ['a > in a quoted value', '<a x="1>2" y=\'/>\'><b></b></a>', 2],
    ['comments', '<a><!-- <b><c><d> --></a>', 1],
    ['CDATA', '<a><![CDATA[<b><c><d>]]></a>', 1],
    ['processing instructions', '<a><?pi <b><c>?></a>', 1],
    ['a declaration', '<!DOCTYPE a><a></a>', 1],
    ['prefixed names', '<w:document><w:body><w:p/></w:body></w:document>', 2],
    ['an unclosed tag', '<a><b', 2],
    ['closes without opens', '</a></b><c/>', 0],
  ])('counts %s', (_, text, depth) => {
    expect(xmlDepth(text)).toBe(depth);
  });

  it('stops counting past the limit, and scans a deep part at once', () => {
    const text = '<a>'.repeat(2_000_000);
    const started = performance.now();
    expect(xmlDepth(text, 256)).toBe(257);
    expect(performance.now() - started).toBeLessThan(1000);
  });
});
