import { describe, expect, it } from 'vitest';
import {
  jupyterLabAddress,
  notebookEntries,
  splitNotebookPath,
  targetFolderText,
} from './notebookList';

describe('targetFolderText', () => {
  it.each([
    ['/home/ana/Tamsu/growth', '/home/ana/Tamsu', 'growth'],
    ['/home/ana/Tamsu/growth/run', '/home/ana/Tamsu/', 'growth/run'],
    ['C:\\Tamsu\\growth', 'C:\\Tamsu', 'growth'],
    ['/home/ana/Tamsu2/growth', '/home/ana/Tamsu', '/home/ana/Tamsu2/growth'],
    ['/srv/data', '/home/ana/Tamsu', '/srv/data'],
    ['/srv/data', null, '/srv/data'],
    ['/home/ana/Tamsu', '/home/ana/Tamsu', '/home/ana/Tamsu'],
    ['/home/ana/Tamsu/', '/home/ana/Tamsu', '/home/ana/Tamsu/'],
  ])('%s under %s reads %s', (workspace, base, shown) => {
    expect(targetFolderText(workspace, base)).toBe(shown);
  });
});

it('splits a listed path into its name and folder', () => {
  expect(splitNotebookPath('growth/fits/curve.ipynb')).toEqual({
    name: 'curve.ipynb',
    folder: 'growth/fits',
  });
  expect(splitNotebookPath('top.ipynb')).toEqual({ name: 'top.ipynb', folder: '' });
});

it('keeps listed entries with a path', () => {
  expect(
    notebookEntries([{ path: 'a.ipynb', modified: 5 }, { path: '' }, null, { path: 'b.ipynb' }]),
  ).toEqual([
    { path: 'a.ipynb', modified: 5 },
    { path: 'b.ipynb', modified: 0 },
  ]);
});

describe('jupyterLabAddress', () => {
  it.each([
    [{ url: 'http://127.0.0.1:8890', token: 'a b&c' }, 'http://127.0.0.1:8890/lab?token=a%20b%26c'],
    [{ url: 'http://127.0.0.1:8890', token: '' }, null],
    [{ url: null, token: 'x' }, null],
    [null, null],
  ])('%o opens %s', (answer, address) => {
    expect(jupyterLabAddress(answer)).toBe(address);
  });
});
