import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { useSignInStore } from '../../stores/signIn';
import { AppShell } from './AppShell';

vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  tamsuStatus: () => Promise.resolve({ signedIn: false }),
}));
vi.mock('../../bridge/runMode', async (original) => {
  const real = await original<typeof import('../../bridge/runMode')>();
  return { ...real, runMode: { ...real.runMode, desktop: true, desktopApp: true } };
});

beforeAll(() => void setupI18n('en'));
afterEach(cleanup);

// Signed out, the sign-in screen is the window's first paint: it must not wait for a load of its
// own once the status is known.
it('shows the sign-in screen in the same render that learns the computer is signed out', () => {
  render(<AppShell />);
  expect(screen.queryByRole('heading', { level: 1 })).toBeNull();
  act(() => useSignInStore.setState({ status: 'signedOut' }));
  expect(screen.getByRole('heading', { level: 1, name: 'Sign in to Tamsu' })).toBeTruthy();
});
