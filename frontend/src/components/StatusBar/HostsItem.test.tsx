import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { HostsItem } from './HostsItem';

const commands = vi.hoisted(() => ({
  listSshHosts: vi.fn(),
  sshSessions: vi.fn(),
  computeProbe: vi.fn(),
}));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  ...commands,
}));

const MINUTE = 60_000;
const START = new Date('2025-03-01T10:00:00Z').getTime();

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  for (const mock of Object.values(commands)) mock.mockReset();
  // The clock is the test's: the answers' ages are read against it.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(START);
  commands.listSshHosts.mockResolvedValue(['gpu01']);
  commands.sshSessions.mockResolvedValue([]);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const trigger = () => screen.findByRole('button', { name: /1 host/ });
const hostRow = () => screen.findByRole('button', { name: 'Open a shell on gpu01' });

async function openHosts() {
  render(
    <TooltipProvider>
      <HostsItem />
    </TooltipProvider>,
  );
  fireEvent.click(await trigger());
  return hostRow();
}

const summary = (row: HTMLElement) => row.querySelector('.status-host__summary')?.textContent;
const dot = (row: HTMLElement) => row.querySelector('.status-host__dot')?.getAttribute('data-tone');

it("shows a host's answer with its age, and probes again once that answer is old", async () => {
  commands.listSshHosts.mockResolvedValue(['gpu01', 'lab']);
  const answers: Record<string, unknown> = {
    gpu01: { reachable: true, cores: 2 },
    lab: { reachable: false, message: 'connection refused' },
  };
  commands.computeProbe.mockImplementation((host: string) => Promise.resolve(answers[host]));
  render(
    <TooltipProvider>
      <HostsItem />
    </TooltipProvider>,
  );
  const hosts = await screen.findByRole('button', { name: /2 hosts/ });
  fireEvent.click(hosts);
  let lab = await screen.findByRole('button', { name: 'Open a shell on lab' });
  fireEvent.pointerEnter(lab);
  await waitFor(() => expect(summary(lab)).toBe('connection refused · checked just now'));

  // Pointing again within the minute asks nothing more.
  fireEvent.pointerEnter(lab);
  expect(commands.computeProbe.mock.calls.filter(([host]) => host === 'lab')).toHaveLength(1);

  // Five minutes on, the popover opened again reads the answer as past.
  fireEvent.click(hosts);
  vi.setSystemTime(START + 5 * MINUTE);
  fireEvent.click(hosts);
  lab = await screen.findByRole('button', { name: 'Open a shell on lab' });
  expect(summary(lab)).toBe('connection refused · checked 5m ago');
  expect(lab.hasAttribute('data-stale')).toBe(true);

  // The machine came back: the next pointing asks anew and the new answer replaces the old one.
  answers.lab = { reachable: true, cores: 8 };
  fireEvent.pointerEnter(lab);
  await waitFor(() => expect(summary(lab)).toBe('8 cores · checked just now'));
  expect(lab.hasAttribute('data-stale')).toBe(false);
  expect(commands.computeProbe.mock.calls.filter(([host]) => host === 'lab')).toHaveLength(2);
});

it('never shows an answer taken before the host connected, and probes it over the connection', async () => {
  commands.computeProbe.mockResolvedValueOnce({ reachable: false, message: 'permission denied' });
  const row = await openHosts();
  fireEvent.pointerEnter(row);
  await waitFor(() => expect(summary(row)).toMatch(/^permission denied/));

  // Signed in a moment later: the error belonged to the time before.
  commands.sshSessions.mockResolvedValue([{ host: 'gpu01', status: 'connected' }]);
  act(() => void window.dispatchEvent(new Event('focus')));
  await waitFor(() => expect(dot(row)).toBe('ok'));
  expect(summary(row)).toBeUndefined();

  commands.computeProbe.mockResolvedValueOnce({ reachable: true, cores: 4 });
  fireEvent.pointerEnter(row);
  await waitFor(() => expect(summary(row)).toMatch(/^4 cores/));
  expect(commands.computeProbe).toHaveBeenCalledTimes(2);
});

it('drops an answer that arrives after the connection it was asked over went away', async () => {
  commands.sshSessions.mockResolvedValue([{ host: 'gpu01', status: 'connected' }]);
  let answer: (probe: unknown) => void = () => {};
  commands.computeProbe.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
  const row = await openHosts();
  await waitFor(() => expect(dot(row)).toBe('ok'));
  fireEvent.pointerEnter(row);

  commands.sshSessions.mockResolvedValue([]);
  act(() => void window.dispatchEvent(new Event('focus')));
  await waitFor(() => expect(dot(row)).toBe('idle'));
  await act(async () => {
    answer({ reachable: true, cores: 16 });
    await Promise.resolve();
  });
  expect(summary(row)).toBeUndefined();
  expect(dot(row)).toBe('idle');
});
