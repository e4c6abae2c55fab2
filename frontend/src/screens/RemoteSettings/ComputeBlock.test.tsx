import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { useSshStore } from '../../stores/ssh';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { ComputeBlock } from './ComputeBlock';

const commands = vi.hoisted(() => ({
  listSshHosts: vi.fn(),
  computeMachines: vi.fn(),
  computeProbe: vi.fn(),
  computeJobs: vi.fn(),
}));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  ...commands,
}));

const MINUTE = 60_000;

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  for (const mock of Object.values(commands)) mock.mockReset();
  commands.listSshHosts.mockResolvedValue([]);
  commands.computeMachines.mockResolvedValue([{ host: 'gpu01', label: null, caps: null }]);
  useSshStore.setState({ sessions: {}, generations: {} });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function showCompute() {
  render(
    <TooltipProvider>
      <ComputeBlock />
    </TooltipProvider>,
  );
}

const stateText = () => document.querySelector('.machine__state-text')?.textContent;
const age = () => document.querySelector('.machine__age')?.textContent ?? null;

it("shows a machine's answer with the time since it was taken", async () => {
  // The clock is the test's: the row's ages are read against it.
  vi.useFakeTimers({ toFake: ['Date', 'setInterval', 'clearInterval'] });
  commands.computeProbe.mockResolvedValue({ reachable: false, message: 'connection timed out' });
  showCompute();
  await waitFor(() => expect(stateText()).toBe('connection timed out'));
  expect(age()).toBe('· checked just now');

  act(() => {
    vi.advanceTimersByTime(5 * MINUTE);
  });
  expect(stateText()).toBe('connection timed out');
  expect(age()).toBe('· checked 5m ago');
});

it('never shows an answer from before the connection came or went, nor a late one', async () => {
  const answers: ((probe: unknown) => void)[] = [];
  commands.computeProbe.mockImplementation(() => new Promise((resolve) => answers.push(resolve)));
  showCompute();
  await waitFor(() => expect(answers).toHaveLength(1));
  await act(async () => {
    answers[0]!({ reachable: false, message: 'permission denied' });
    await Promise.resolve();
  });
  expect(stateText()).toBe('permission denied');

  // Signed in: the error was true of the time before, and the host is asked again.
  act(() => useSshStore.setState({ generations: { gpu01: 1 } }));
  expect(screen.queryByText('permission denied')).toBeNull();
  expect(stateText()).toBe('checking…');
  expect(age()).toBeNull();
  await waitFor(() => expect(answers).toHaveLength(2));

  // Signed out again before that answer came: a third probe runs, and the second's late answer
  // is not taken for the third's.
  act(() => useSshStore.setState({ generations: { gpu01: 2 } }));
  await waitFor(() => expect(answers).toHaveLength(3));
  await act(async () => {
    answers[2]!({ reachable: true, cores: 8 });
    await Promise.resolve();
  });
  expect(stateText()).toBe('8 cores');
  await act(async () => {
    answers[1]!({ reachable: false, message: 'permission denied' });
    await Promise.resolve();
  });
  expect(stateText()).toBe('8 cores');
  expect(age()).toBe('· checked just now');
});
