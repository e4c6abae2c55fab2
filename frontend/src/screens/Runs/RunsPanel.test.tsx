import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { useUnrecordedWork } from '../../stores/unrecordedWork';
import { RunsPanel } from './RunsPanel';

const commands = vi.hoisted(() => ({ queryRuns: vi.fn(), readRunLog: vi.fn() }));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  ...commands,
}));

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  vi.useFakeTimers();
  commands.queryRuns.mockReset().mockResolvedValue({
    rows: [{ runId: 'r-1', ts: 1, command: 'python fit.py', status: 'ok' }],
    total: 1,
    facets: { status: [{ value: 'ok', count: 1 }], surface: [] },
    next: null,
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** The panel of conversation ses_1, once its first query is answered. */
async function renderPanel() {
  render(
    <TooltipProvider>
      <MemoryRouter>
        <RunsPanel sessionId="ses_1" onClose={vi.fn()} />
      </MemoryRouter>
    </TooltipProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
}

describe("a conversation's runs", () => {
  it('asks only for that conversation, ignores the route, and searches after a pause', async () => {
    render(
      <TooltipProvider>
        <MemoryRouter initialEntries={['/live/ses_1?run=r-9']}>
          <RunsPanel sessionId="ses_1" onClose={vi.fn()} />
        </MemoryRouter>
      </TooltipProvider>,
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(commands.queryRuns).toHaveBeenLastCalledWith({ limit: 50, sessionId: 'ses_1' });
    expect(screen.getByText('python fit.py')).toBeDefined();

    const field = screen.getByRole('searchbox');
    fireEvent.change(field, { target: { value: 'fi' } });
    await act(() => vi.advanceTimersByTimeAsync(200));
    fireEvent.change(field, { target: { value: 'fit ' } });
    await act(() => vi.advanceTimersByTimeAsync(220));
    expect(commands.queryRuns).toHaveBeenCalledTimes(2);
    expect(commands.queryRuns).toHaveBeenLastCalledWith({
      limit: 50,
      sessionId: 'ses_1',
      search: 'fit',
    });
  });

  it('shows a failed query with its error and a retry, never as no runs', async () => {
    commands.queryRuns.mockRejectedValueOnce('runs index: database is locked');
    await renderPanel();
    expect(screen.getByRole('alert').textContent).toContain('runs index: database is locked');
    expect(screen.queryByText('No runs recorded yet')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('python fit.py')).toBeDefined();
  });

  it('shows the runs the index holds, and why newer ones may be missing, when it could not catch up', async () => {
    commands.queryRuns.mockResolvedValueOnce({
      rows: [{ runId: 'r-1', ts: 1, command: 'python fit.py', status: 'ok' }],
      total: 1,
      facets: { status: [], surface: [] },
      notIndexed: 'database or disk is full',
    });
    await renderPanel();
    expect(screen.getByText('python fit.py')).toBeDefined();
    expect(screen.getByText(/may be missing: database or disk is full/)).toBeDefined();
  });

  it("lists the conversation's runs and versions that could not be recorded, with why", async () => {
    useUnrecordedWork.getState().add({
      sessionId: 'ses_1',
      kind: 'run',
      subject: 'python fit.py',
      reason: 'No space left on device',
    });
    useUnrecordedWork.getState().add({
      sessionId: 'ses_2',
      kind: 'version',
      subject: 'other.py',
      reason: 'Read-only file system',
    });
    await renderPanel();
    const notice = screen.getByRole('alert', { name: 'Not recorded in this window' });
    expect(notice.querySelectorAll('li')).toHaveLength(1);
    expect(notice.textContent).toContain(
      'The run “python fit.py” was not recorded: No space left on device',
    );
  });
});
