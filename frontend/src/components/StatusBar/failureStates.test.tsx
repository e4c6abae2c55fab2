import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { useSignInStore } from '../../stores/signIn';
import { SignInScreen } from '../../screens/SignInScreen/SignInScreen';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { AwakeItem } from './AwakeItem';

const commands = vi.hoisted(() => ({
  awakeHold: vi.fn(),
  tamsuSignOut: vi.fn(),
  tamsuDeviceStart: vi.fn(),
  tamsuDevicePoll: vi.fn(),
  openExternal: vi.fn(),
}));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  ...commands,
}));

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  for (const mock of Object.values(commands)) mock.mockReset();
  localStorage.clear();
});
afterEach(cleanup);

describe('failures are shown, not hidden', () => {
  it('keep-awake that could not take its hold is not shown as active, and says why', async () => {
    localStorage.setItem('ruvo.awake.mode.v1', 'on');
    commands.awakeHold.mockRejectedValue('systemd-inhibit: not found');
    render(
      <TooltipProvider>
        <AwakeItem />
      </TooltipProvider>,
    );
    const trigger = await screen.findByRole('button', { name: /Keep awake/ });
    await act(() => Promise.resolve());
    expect(commands.awakeHold).toHaveBeenCalledWith(true);
    expect(trigger.hasAttribute('data-active')).toBe(false);
    fireEvent.click(trigger);
    expect(
      await screen.findByText('Could not keep the computer awake: systemd-inhibit: not found'),
    ).toBeDefined();
  });

  it('a sign-out that failed leaves this computer signed in, and fails for the caller', async () => {
    useSignInStore.setState({ status: 'signedIn', labName: 'Growth lab' });
    commands.tamsuSignOut.mockRejectedValue('remove sign-in record: read-only file system');
    await expect(useSignInStore.getState().signOut()).rejects.toBe(
      'remove sign-in record: read-only file system',
    );
    expect(useSignInStore.getState()).toMatchObject({ status: 'signedIn', labName: 'Growth lab' });
  });

  it('the sign-in screen shows the verification address and the code as text', async () => {
    const address = 'https://tamsu.example/device?code=WDJB-MJHT';
    commands.tamsuDeviceStart.mockResolvedValue({
      device_code: 'dev-1',
      user_code: 'WDJB-MJHT',
      verification_uri_complete: address,
      expires_in: 600,
      interval: 5,
    });
    commands.tamsuDevicePoll.mockReturnValue(new Promise(() => {}));
    render(<SignInScreen />);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in with Tamsu' }));
    expect(await screen.findByText(address)).toBeDefined();
    expect(screen.getByText('WDJB-MJHT')).toBeDefined();
    expect(commands.openExternal).toHaveBeenCalledWith(address);
  });
});
