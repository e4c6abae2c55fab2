import { describe, expect, it } from 'vitest';
import { GUESSED_CHARS, HIGHLIGHTED_CHARS } from '../../core/highlightLimits';
import { highlightCode, lineCount, splitIntoChunks } from './highlight';

describe('the read-only code view', () => {
  it.each([
    ['', 1],
    ['a', 1],
    ['a\n', 1],
    ['a\nb', 2],
    ['a\n\n', 2],
  ])('%j has %i numbered lines', (code, lines) => {
    expect(lineCount(code)).toBe(lines);
  });

  it('splits a long text into whole lines that join back to it', () => {
    const code = Array.from({ length: 10 }, (_, i) => `line ${i}`).join('\n');
    const chunks = splitIntoChunks(code, 4);
    expect(chunks.map(lineCount)).toEqual([4, 4, 2]);
    expect(chunks.join('')).toBe(code);
    expect(splitIntoChunks('', 4)).toEqual(['']);
    expect(splitIntoChunks('a\nb\n', 2)).toEqual(['a\nb\n']);
  });

  it('colours a known language and escapes markup in any case', () => {
    expect(highlightCode('def f(): pass', 'python')).toContain(
      '<span class="hljs-keyword">def</span>',
    );
    expect(highlightCode('<b>&</b>', 'plaintext')).toBe('&lt;b&gt;&amp;&lt;/b&gt;');
    expect(highlightCode('<img src=x onerror=alert(1)>', 'no-such-language')).not.toContain('<img');
  });

  const entities: Record<string, string> = {
    '&lt;': '<',
    '&gt;': '>',
    '&amp;': '&',
    '&quot;': '"',
    '&#x27;': "'",
  };
  const plain = (html: string) =>
    html
      .replace(/<[^>]*>/g, '')
      .replace(/&(?:lt|gt|amp|quot|#x27);/g, (entity) => entities[entity]!);

  it.each([
    [
      'a log of one line repeated',
      '2024-01-01 12:00:00 INFO worker-7 done in 12 ms <ok>\n',
      undefined,
    ],
    ['a language it does not know', 'x = [1, 2, 3] & y\n', 'no-such-language'],
  ])('guesses no language for %s past a few kilobytes', (_, line, language) => {
    const code = line.repeat(Math.ceil((GUESSED_CHARS + 1) / line.length));
    const html = highlightCode(code, language);
    expect(html).not.toContain('<span');
    expect(plain(html)).toBe(code);
    expect(highlightCode(line, language)).toContain('<span');
  });

  it.each([
    ['one long line of JSON', JSON.stringify(Array.from({ length: 40_000 }, (_, i) => ({ i })))],
    [
      'JSON over lines',
      Array.from({ length: 20_000 }, (_, i) => `{"i": ${i}, "s": "<${i}>"}`).join('\n'),
    ],
  ])('colours only the head of %s and shows the rest plain', (_, code) => {
    expect(code.length).toBeGreaterThan(4 * HIGHLIGHTED_CHARS);
    const html = highlightCode(code, 'json');
    const lastSpan = html.lastIndexOf('<span');
    expect(lastSpan).toBeGreaterThan(0);
    expect(plain(html.slice(0, lastSpan)).length).toBeLessThanOrEqual(HIGHLIGHTED_CHARS);
    expect(plain(html)).toBe(code);
  });
});
