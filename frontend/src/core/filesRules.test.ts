import { describe, expect, it } from 'vitest';
import { editorLanguage, lightEditorLanguage } from './editorLanguage';
import {
  cleanLocation,
  historyTargetFor,
  previewLanguage,
  rememberedLocation,
  rememberLocation,
  searchScope,
  sizeText,
} from './filesBrowsing';
import { applyLinePrefix, wrapSelection } from './markdownEdits';
import { resolveRelativeImage } from './relativeImage';
import type { KeyValueStorage } from './storageKeys';

function memoryStorage(initial: Record<string, string> = {}): KeyValueStorage {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, value),
  };
}

describe('remembered locations', () => {
  it.each([
    ['projects/alpha', 'projects/alpha'],
    ['projects/../..', ''],
    ['..', ''],
    ['a\\b', ''],
    ['/etc', ''],
    [42, ''],
    [null, ''],
  ])('%j reads as %j', (value, expected) => {
    expect(cleanLocation(value)).toBe(expected);
    const storage = memoryStorage({ 'veyra.files.locations.v1': JSON.stringify({ base: value }) });
    expect(rememberedLocation('base', storage)).toBe(expected);
  });

  it('keeps each view apart and survives unreadable storage', () => {
    const storage = memoryStorage({ 'veyra.files.locations.v1': '{broken' });
    expect(rememberedLocation('base', storage)).toBe('');
    rememberLocation('base', 'projects/alpha', storage);
    rememberLocation('session:s1', 'out', storage);
    rememberLocation('session:s2', '../up', storage);
    expect(rememberedLocation('base', storage)).toBe('projects/alpha');
    expect(rememberedLocation('session:s1', storage)).toBe('out');
    expect(rememberedLocation('session:s2', storage)).toBe('');
  });
});

describe('files view rules', () => {
  it.each([
    ['notes.md', { workspace: '/b/', path: 'notes.md' }],
    ['projects/alpha/fig/a.png', { workspace: '/b/projects/alpha', path: 'fig/a.png' }],
    ['sessions/2026-01-02/out.csv', { workspace: '/b/sessions/2026-01-02', path: 'out.csv' }],
    ['projects/alpha', null],
    ['other/x/y.txt', null],
  ])('the history of %s', (path, target) => {
    expect(historyTargetFor(path, '/b/')).toEqual(target);
  });

  it('scopes the search to the project or session folder the view is in', () => {
    expect(searchScope('projects/alpha/data')).toEqual({ scope: 'projects/alpha', name: 'alpha' });
    expect(searchScope('sessions/s1')).toEqual({ scope: 'sessions/s1', name: 's1' });
    expect(searchScope('projects')).toBeNull();
    expect(searchScope('')).toBeNull();
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '2 KB'],
    [1_572_864, '1.5 MB'],
  ])('%i bytes read %s', (bytes, text) => {
    expect(sizeText(bytes)).toBe(text);
  });

  it.each([
    ['a.py', 'python'],
    ['a.tex', 'latex'],
    ['a.json', 'json'],
    ['a.csv', undefined],
    ['Makefile', undefined],
  ])('%s previews in %s', (name, language) => {
    expect(previewLanguage(name)).toBe(language);
  });
});

describe('resolveRelativeImage', () => {
  it.each([
    ['reports/summary.md', '../fig/plot.png?raw=1', 'fig/plot.png'],
    ['reports/summary.md', 'img/a%20b.png#x', 'reports/img/a b.png'],
    ['reports/summary.md', './a.png', 'reports/a.png'],
    ['reports/summary.md', 'bad%zz.png', 'reports/bad%zz.png'],
    ['a.md', '../../x.png', 'x.png'],
    ['deep/a.md', '../../../../etc/passwd', 'etc/passwd'],
    ['deep/a.md', '..%2F..%2Fsecret.png', 'secret.png'],
    ['deep/a.md', '..\\..\\secret.png', 'secret.png'],
    ['reports/summary.md', 'https://example.org/p.png', null],
    ['reports/summary.md', 'data:image/png;base64,AA', null],
    ['reports/summary.md', '/abs/p.png', null],
    ['reports/summary.md', '#anchor', null],
  ])('in %s, %s resolves to %j', (document, source, expected) => {
    expect(resolveRelativeImage(document, source)).toBe(expected);
  });
});

describe('editor languages', () => {
  it.each([
    ['PY', 'python', 'python'],
    ['md', 'markdown', 'markdown'],
    ['ipynb', 'json', 'json'],
    ['tsx', 'typescript', 'text'],
    ['mjs', 'javascript', 'text'],
    ['zsh', 'shell', 'text'],
    ['toml', 'ini', 'text'],
    ['Dockerfile', 'dockerfile', 'text'],
    ['csv', 'plaintext', 'text'],
    [undefined, 'plaintext', 'text'],
  ])('%s is %s in the full editor and %s in the light one', (name, full, light) => {
    expect(editorLanguage(name)).toBe(full);
    expect(lightEditorLanguage(name)).toBe(light);
  });
});

describe('Markdown edits', () => {
  it.each([
    ['**bold**', '**', '**', 'bold', [0, 4]],
    ['word', '**', '**', '**word**', [2, 6]],
    ['**', '**', '**', '******', [2, 4]],
    ['label', '[', '](url)', '[label](url)', [1, 6]],
    ['[label](url)', '[', '](url)', 'label', [0, 5]],
  ] as const)('wrapping %j in %s…%s', (text, before, after, result, inner) => {
    expect(wrapSelection(text, before, after)).toEqual({ text: result, inner });
  });

  it.each([
    ['a\nb\nc', '1. ', '1. a\n2. b\n3. c'],
    ['1. a\n7. b\n2. c', '1. ', 'a\nb\nc'],
    ['  - first\nsecond', '> ', '  > first\n> second'],
    ['## Title', '', 'Title'],
    ['- [x] done\n- [ ] todo', '- [ ] ', '- [ ] done\n- [ ] todo'],
    ['# One\nTwo', '## ', '## One\n## Two'],
    ['- a\n- b', '- ', 'a\nb'],
  ])('prefixing %j with %j', (block, prefix, result) => {
    expect(applyLinePrefix(block, prefix)).toBe(result);
  });
});
