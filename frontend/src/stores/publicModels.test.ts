import { describe, expect, it, vi } from 'vitest';
import { createPublicModelList, PUBLIC_LIST_KEPT_MS } from './publicModels';

describe('the public model list', () => {
  it('shares one request, keeps a known answer for ten minutes and never keeps an empty one', async () => {
    let now = 0;
    const fetchList = vi
      .fn<() => Promise<string[]>>()
      .mockResolvedValueOnce([])
      .mockResolvedValueOnce(['a'])
      .mockResolvedValueOnce(['b']);
    const list = createPublicModelList(fetchList, () => now);
    expect(await list()).toEqual([]);
    expect(await Promise.all([list(), list()])).toEqual([['a'], ['a']]);
    now = PUBLIC_LIST_KEPT_MS - 1;
    expect(await list()).toEqual(['a']);
    now = PUBLIC_LIST_KEPT_MS;
    expect(await list()).toEqual(['b']);
    expect(fetchList).toHaveBeenCalledTimes(3);
  });

  it('answers an empty list when the request fails', async () => {
    const list = createPublicModelList(
      () => Promise.reject(new Error('offline')),
      () => 0,
    );
    expect(await list()).toEqual([]);
  });
});
