import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { RemoteAccessBlock } from './RemoteAccessBlock';

const gateway = vi.hoisted(() => ({ status: {} }));

vi.mock('../../bridge/commands', () => ({
  gatewayStatus: () => Promise.resolve(gateway.status),
  acpServerScript: () => Promise.resolve(''),
  setGatewayConfig: () => Promise.resolve(gateway.status),
  regenerateGatewayToken: () => Promise.resolve(gateway.status),
}));

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

const running = {
  enabled: true,
  mode: 'read-only',
  token: 'tok',
  loopbackUrl: 'http://127.0.0.1:4098',
};

it('says when the settings file was damaged, and only then', async () => {
  gateway.status = { ...running, settingsDamaged: true };
  render(
    <TooltipProvider>
      <RemoteAccessBlock />
    </TooltipProvider>,
  );
  expect((await screen.findByRole('alert')).textContent).toMatch(/settings file was damaged/);
  cleanup();

  gateway.status = { ...running, settingsDamaged: false };
  render(
    <TooltipProvider>
      <RemoteAccessBlock />
    </TooltipProvider>,
  );
  await screen.findAllByRole('radio');
  expect(screen.queryByRole('alert')).toBeNull();
});

it('says when the last port was taken and the gateway listens on another', async () => {
  gateway.status = { ...running, port: 4099, movedFrom: 4098 };
  render(
    <TooltipProvider>
      <RemoteAccessBlock />
    </TooltipProvider>,
  );
  expect((await screen.findByRole('status')).textContent).toBe(
    'Port 4098 was taken by another program, so the gateway now listens on 4099: links copied before need the new port.',
  );
});
