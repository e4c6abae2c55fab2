import { describe, expect, it } from 'vitest';
import { addedAttachments, leftOutPicks } from './addedFiles';

describe('the answer of an add', () => {
  const answer = [
    { name: '/home/u/data', copied: false, leftOut: 'a folder: folders are not copied' },
    { name: 'x.csv', copied: true },
    { name: 'sub/in.txt', copied: false },
    { name: '/home/u/gone.csv', copied: false, leftOut: 'not found' },
    { copied: true },
  ];

  it('makes chips of the added files only', () => {
    expect(addedAttachments(answer)).toEqual([
      { name: 'x.csv', ours: true },
      { name: 'sub/in.txt', ours: false },
    ]);
  });

  it('names each pick left out with its reason', () => {
    expect(leftOutPicks(answer)).toEqual([
      '/home/u/data (a folder: folders are not copied)',
      '/home/u/gone.csv (not found)',
    ]);
    expect(leftOutPicks(null)).toEqual([]);
  });
});
