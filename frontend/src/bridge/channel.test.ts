import { describe, expect, it } from 'vitest';
import { call, nothing } from './channel';

describe('call', () => {
  it('takes only the payload that the command table declares', () => {
    // Never run: the type check is the test, and each marked call must stay an error in it.
    const typeChecked = () => [
      call<void>('read_artifact', { path: 'a.csv', root: null }, nothing),
      // @ts-expect-error -- no command has this name
      call<void>('read_artefact', { path: 'a.csv', root: null }, nothing),
      // @ts-expect-error -- an optional key is sent all the same, null when there is no value
      call<void>('read_artifact', { path: 'a.csv' }, nothing),
      // @ts-expect-error -- a misspelt key
      call<void>('read_artifact', { path: 'a.csv', rot: null }, nothing),
      // @ts-expect-error -- a saved version is a number
      call<void>('artifact_compare_cmd', { workspace: '/w', path: 'a', version: '2' }, nothing),
      // @ts-expect-error -- the back end requires the URL as text
      call<void>('set_proxy_setting', { mode: 'none', url: null }, nothing),
      // @ts-expect-error -- no mirror is an empty text, not null
      call<void>('set_mirror_setting', { pypi: null, python: '' }, nothing),
      // @ts-expect-error -- a required key is missing
      call<void>('commit_workspace_snapshot', {}, nothing),
    ];
    expect(typeChecked).toBeTypeOf('function');
  });
});
