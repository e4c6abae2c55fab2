import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { useSessionStore } from '../../stores/session';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { PortsItem } from './PortsItem';

const commands = vi.hoisted(() => ({ listeningPorts: vi.fn() }));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  ...commands,
}));

beforeAll(() => setupI18n('en'));
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const app = { port: 41000, pid: 1, command: 'tamsu', public: false };
const agentServer = (port: number) => ({ port, pid: 2, command: 'opencode', public: false });

it("lists the agent server's port as soon as it is ready, and its new port after a restart", async () => {
  // The minute's poll never comes here: only the server's readiness and its move may look again.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  useSessionStore.setState({ status: 'connecting', serverUrl: 'http://127.0.0.1:4096' });
  commands.listeningPorts.mockResolvedValue([app]);
  render(
    <TooltipProvider>
      <PortsItem />
    </TooltipProvider>,
  );
  expect(await screen.findByText('1 port')).toBeDefined();

  commands.listeningPorts.mockResolvedValue([app, agentServer(4096)]);
  act(() => useSessionStore.setState({ status: 'ready' }));
  expect(await screen.findByText('2 ports')).toBeDefined();

  commands.listeningPorts.mockResolvedValue([app, agentServer(4100)]);
  act(() => useSessionStore.setState({ serverUrl: 'http://127.0.0.1:4100' }));
  fireEvent.click(screen.getByRole('button', { name: /2 ports/ }));
  expect(await screen.findByText('4100')).toBeDefined();
  expect(screen.queryByText('4096')).toBeNull();
});
