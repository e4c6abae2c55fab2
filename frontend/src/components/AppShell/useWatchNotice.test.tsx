import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import type { WatchNotice } from '../../bridge/commands';
import { useToastStore } from '../../stores/toasts';
import { setupI18n } from '../../testing/i18n';
import { useWatchNotice } from './useWatchNotice';

const bridge = vi.hoisted(() => ({
  handler: null as ((notice: WatchNotice) => void) | null,
  earlier: null as WatchNotice | null,
}));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  workspaceWatchNotice: () => Promise.resolve(bridge.earlier),
  onWatchNotice: (handler: (notice: WatchNotice) => void) => {
    bridge.handler = handler;
    return () => (bridge.handler = null);
  },
}));

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

function Shell() {
  useWatchNotice();
  return null;
}

it('says once per workspace that its changes are snapshotted periodically, given before or after the start', async () => {
  bridge.earlier = { folder: '/w', reason: 'No space left on device', periodSeconds: 60 };
  render(<Shell />);
  await act(() => Promise.resolve());
  const messages = () => useToastStore.getState().toasts.map((toast) => toast.message);
  expect(messages()).toEqual([
    'Changes in /w are no longer seen as they happen (No space left on device); it is snapshotted every 60 s instead.',
  ]);

  act(() => bridge.handler?.({ folder: '/w', reason: 'again', periodSeconds: 60 }));
  act(() => bridge.handler?.({ folder: '/other', reason: 'too many', periodSeconds: 60 }));
  expect(messages()).toHaveLength(2);
  expect(messages()[1]).toContain('/other');
});
