import { describe, expect, it } from 'vitest';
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
});
