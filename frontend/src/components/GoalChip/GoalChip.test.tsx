import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { GoalChip } from './GoalChip';
import { goalCache } from './goalState';

const goals = vi.hoisted(() => {
  const state: Record<string, unknown> = {};
  return { state, update: vi.fn<(sessionId: string, action: string) => Promise<unknown>>() };
});

vi.mock('../../bridge/commands', () => ({
  goalState: (sessionId: string) => Promise.resolve(goals.state[sessionId] ?? null),
  goalUpdate: (sessionId: string, action: string) => goals.update(sessionId, action),
}));

beforeAll(() => setupI18n('en'));
afterEach(() => {
  cleanup();
  goalCache.clear();
  goals.state = {};
  goals.update.mockReset();
});

const show = (sessionId: string, onResumed = vi.fn()) =>
  render(
    <TooltipProvider>
      <GoalChip sessionId={sessionId} onResumed={onResumed} />
    </TooltipProvider>,
  );

it('resuming sends the continuation, pausing does not, and a goal gone hides the chip', async () => {
  goals.state.s1 = { objective: 'Fit the curve', status: 'paused' };
  const onResumed = vi.fn();
  show('s1', onResumed);
  await screen.findByText('paused');
  goals.update.mockResolvedValueOnce({ objective: 'Fit the curve', status: 'active' });
  fireEvent.click(screen.getByRole('button', { name: 'Resume the goal' }));
  await screen.findByText('running');
  expect(onResumed).toHaveBeenCalledTimes(1);

  goals.update.mockResolvedValueOnce({ objective: 'Fit the curve', status: 'paused' });
  fireEvent.click(screen.getByRole('button', { name: 'Pause the goal (stops auto-continuation)' }));
  await screen.findByText('paused');
  expect(onResumed).toHaveBeenCalledTimes(1);

  goals.update.mockResolvedValueOnce(null);
  fireEvent.click(screen.getByRole('button', { name: 'Clear the goal' }));
  await act(() => Promise.resolve());
  expect(screen.queryByText('paused')).toBeNull();
  expect(goals.update.mock.calls).toEqual([
    ['s1', 'resume'],
    ['s1', 'pause'],
    ['s1', 'clear'],
  ]);
});

it('another conversation shows its cached goal at once, then the fresh one', async () => {
  goalCache.set('s2', { objective: 'Old goal', status: 'active', autoTurns: 3 });
  goals.state.s2 = { objective: 'Old goal', status: 'complete' };
  goals.state.s1 = { objective: 'First', status: 'paused' };
  const { rerender } = show('s1');
  await screen.findByText('paused');
  rerender(
    <TooltipProvider>
      <GoalChip sessionId="s2" />
    </TooltipProvider>,
  );
  expect(screen.getByText('auto-turn 3')).toBeTruthy();
  await screen.findByText('done');
});
