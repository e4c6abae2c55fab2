import { describe, expect, it } from 'vitest';
import { normalizePath, samePath } from './normalizedPath';

describe('normalizePath', () => {
  it.each([
    ['long UNC prefix', '\\\\?\\UNC\\Server\\Share\\Run 1', '//server/share/run 1'],
    ['long prefix before a drive', '\\\\?\\C:\\Data\\Run', 'c:/data/run'],
    ['plain UNC path', '\\\\Server\\Share\\', '//server/share'],
    ['drive letter and name lower-cased', 'D:\\Lab\\Notes', 'd:/lab/notes'],
    ['drive path with forward slashes', 'E:/Lab/', 'e:/lab'],
    ['trailing slashes removed', '/home/ana/data///', '/home/ana/data'],
    ['Linux path keeps its case', '/home/Ana/Data', '/home/Ana/Data'],
    ['relative Linux path keeps its case', 'Data\\Run', 'Data/Run'],
    ['NFD composed to NFC', '/data/Cafe\u0301', '/data/Caf\u00e9'],
    ['surrounding line breaks removed', '\r\n/data/run\n', '/data/run'],
    ['surrounding spaces kept', ' /data/run ', ' /data/run '],
    ['root', '/', '/'],
    ['root with repeated slashes', '///', '/'],
    ['drive root', 'C:\\', 'c:/'],
    ['drive root with repeated slashes', 'C:\\\\', 'c:/'],
    ['bare drive', 'C:', 'c:'],
    ['long prefix before a drive root', '\\\\?\\C:\\', 'c:/'],
    ['empty', '', ''],
  ])('%s', (_name, input, expected) => {
    expect(normalizePath(input)).toBe(expected);
  });
});

describe('samePath', () => {
  it.each([
    ['Windows spellings of one folder', 'C:\\Data\\', 'c:/data', true],
    ['long UNC and plain UNC', '\\\\?\\UNC\\srv\\Share', '\\\\SRV\\share\\', true],
    ['NFC and NFD', '/data/Caf\u00e9', '/data/Cafe\u0301', true],
    ['Linux paths differing in case', '/home/Ana', '/home/ana', false],
    ['different folders', '/data/a', '/data/b', false],
    ['both empty', '', '', false],
    ['one empty', '', '/', false],
    ['both only line breaks', '\n', '\r\n', false],
  ])('%s', (_name, a, b, expected) => {
    expect(samePath(a, b)).toBe(expected);
    expect(samePath(b, a)).toBe(expected);
  });
});
