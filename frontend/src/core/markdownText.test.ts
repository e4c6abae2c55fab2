import { describe, expect, it } from 'vitest';
import {
  inlineCodeTarget,
  latexDelimitersToDollars,
  cleanPathText,
  localImagePath,
  pathMentions,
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
    ['https:x/a.png', null],
    ['HTTPS:/x/a.png', null],
    ['//x/a.png', null],
    [' \\\\x\\a.png', null],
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

describe('pathMentions', () => {
  it.each([
    ['Saved `results/fig1.png` and plotted it in results/fig1.png.', ['results/fig1.png']],
    ['See https://example.org/data.csv for the source.', []],
    ['Also //cdn.example/x.png here.', []],
    [
      'Wrote (out/table.csv), "notes.md" and \'a-b_c.py\'.',
      ['out/table.csv', 'notes.md', 'a-b_c.py'],
    ],
    ['Résumé: données/été.CSV then data.csvx and x.py_old', ['données/été.CSV']],
    ['model.pdb, model.pdb and MODEL.PDB', ['model.pdb', 'MODEL.PDB']],
    ['a.py-notes and ../data/run.1.gff3 but not x.mol2x', ['a.py', '../data/run.1.gff3']],
    ['out/fig.png.bak-2 and .py alone', ['out/fig.png']],
  ])('%s', (text, expected) => {
    expect(pathMentions(text)).toEqual(expected);
  });
});

describe('text from outside', () => {
  // One long word of each kind that once made a pattern try again from every position; each
  // function gets through a megabyte of it in a time linear in its length.
  const words: [string, string][] = [
    ['letters', 'a'],
    ['path characters', 'a.b/'],
    ['dots', '.'],
    ['backticks', '`'],
    ['brackets', '['],
    ['links left open', '[a]('],
    ['formula opens', '\\['],
    ['inline formula opens', '\\('],
    ['punctuation', '.,'],
    ['empty lines', '\n'],
    ['query marks', '?\n'],
  ];
  const megabyte = 1 << 20;
  const functions: [string, (text: string) => unknown][] = [
    ['pathMentions', pathMentions],
    ['plainText', (text) => plainText(text)],
    ['latexDelimitersToDollars', (text) => latexDelimitersToDollars(`$$${text}`)],
    ['cleanPathText', (text) => cleanPathText(`${text}x`)],
    ['inlineCodeTarget', inlineCodeTarget],
    ['localImagePath', localImagePath],
  ];
  it.each(words)('a megabyte of %s', (_, unit) => {
    const word = unit.repeat(Math.ceil(megabyte / unit.length));
    for (const [name, run] of functions) {
      const started = performance.now();
      run(word);
      // Generous for a busy machine: linear work takes milliseconds, the square of it hours.
      expect(performance.now() - started, name).toBeLessThan(3000);
    }
  });
});
