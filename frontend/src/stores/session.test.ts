import { expect, it } from 'vitest';
import { useSessionStore } from './session';

it('outside the desktop and browser mode starts offline and starts nothing', async () => {
  expect(useSessionStore.getState()).toMatchObject({
    status: 'offline',
    serverUrl: 'http://127.0.0.1:4096',
    runtimeKind: 'opencode',
    error: null,
  });
  await useSessionStore.getState().bootstrap();
  expect(useSessionStore.getState()).toMatchObject({ status: 'offline', error: null });
});
