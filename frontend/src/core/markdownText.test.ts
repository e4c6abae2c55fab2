import { describe, expect, it } from 'vitest';
import {
  inlineCodeTarget,
  latexDelimitersToDollars,
  localImagePath,
  plainText,
  safeAddress,
} from './markdownText';

describe('safeAddress', () => {
  it.each([
    ['https://example.org/a', 'https://example.org/a'],
    ['HTTP://example.org', 'HTTP://example.org'],
    ['mailto:a@b.org', 'mailto:a@b.org'],
    ['javascript:alert(1)', ''],
    ['JAVASCRIPT:alert(1)', ''],
    ['data:image/png;base64,AAAA', ''],
    ['blob:https://x/1', ''],
    ['vbscript:x', ''],
    ['a:b/c', ''],
    ['results/plot.png', 'results/plot.png'],
    ['a/b:c', 'a/b:c'],
    ['?q=a:b', '?q=a:b'],
    ['#frag:x', '#frag:x'],
    ['', ''],
  ])('%j becomes %j', (address, expected) => {
    expect(safeAddress(address)).toBe(expected);
  });
});

describe('latexDelimitersToDollars', () => {
  it.each([
    ['inline \\(x^2\\) here', 'inline $x^2$ here'],
    ['display \\[a+b\\] done', 'display $$a+b$$ done'],
    ['code `\\[a\\]` stays', 'code `\\[a\\]` stays'],
    ['```\n\\[a\\]\n```\nthen \\[b\\]', '```\n\\[a\\]\n```\nthen $$b$$'],
    ['escaped \\\\[a\\\\] stays', 'escaped \\\\[a\\\\] stays'],
    ['no formula', 'no formula'],
    ['\\[a+b\\]', '$$\na+b\n$$'],
    ['so\n$$ E = mc^2 $$\nthen', 'so\n$$\nE = mc^2\n$$\nthen'],
    ['```\n$$x$$\n```', '```\n$$x$$\n```'],
  ])('%j', (text, expected) => {
    expect(latexDelimitersToDollars(text)).toBe(expected);
  });
});

describe('inline code as a link', () => {
  it.each([
    ['https://example.org/x', 'https://example.org/x'],
    [' src/main.py:12:5 ', 'src/main.py:12:5'],
    ['README.md', 'README.md'],
    ['3.14', null],
    ['v2', null],
    ['print(x)', null],
    ['ls -la', null],
  ])('%j', (code, expected) => {
    expect(inlineCodeTarget(code)).toBe(expected);
  });

  it.each([
    ['https://x/a.png', null],
    ['file:///work/plots/a%20b.png?x=1#y', '/work/plots/a b.png'],
    ['plots/fig.png', 'plots/fig.png'],
  ])('image %j lives at %j', (address, expected) => {
    expect(localImagePath(address)).toBe(expected);
  });
});

describe('plainText', () => {
  it.each([
    ['## Result\n\n- **fast** `code`\n> quoted', 'Result fast code quoted'],
    ['See [the paper](https://x.org) and ![fig](a.png)', 'See the paper and fig'],
    ['before\n```py\nx = 1\n```\nafter', 'before after'],
    ['1. one\n2. two', 'one two'],
  ])('%j reads %j', (markdown, plain) => {
    expect(plainText(markdown)).toBe(plain);
  });

  it('cuts to the limit', () => {
    expect(plainText('abcdef', 3)).toBe('abc…');
  });
});
