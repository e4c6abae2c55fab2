import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { SavedResultsSearch, SEARCH_DELAY_MS } from './SavedResultsSearch';

const commands = vi.hoisted(() => ({
  queryArtifacts: vi.fn(),
  artifactVersions: vi.fn(),
  artifactCompare: vi.fn(),
  artifactSnapshotPath: vi.fn(),
}));
vi.mock('../../bridge/commands', () => commands);

const row = (path: string, extra: object = {}) => ({
  workspace: '/base/projects/alpha',
  path,
  baseRel: `projects/alpha/${path}`,
  version: 2,
  ...extra,
});

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  vi.useFakeTimers();
  for (const mock of Object.values(commands)) mock.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function show(onOpenRow: () => Promise<string | null> = () => Promise.resolve(null)) {
  render(
    <MemoryRouter>
      <SavedResultsSearch
        scope={{ scope: 'projects/alpha', name: 'alpha' }}
        withVersions
        onOpenRow={onOpenRow}
        onOpenVersion={vi.fn()}
      />
    </MemoryRouter>,
  );
  return screen.getByRole('searchbox', { name: 'Search saved results in alpha…' });
}

async function type(field: HTMLElement, text: string) {
  fireEvent.change(field, { target: { value: text } });
  await act(() => vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS));
}

describe('the search over saved results', () => {
  it('asks once per pause in typing, within the project, and pages on with Show more', async () => {
    commands.queryArtifacts
      .mockResolvedValueOnce({
        rows: [row('fit.py'), row('gone.csv', { baseRel: null, sessionId: null })],
        total: 3,
      })
      .mockResolvedValueOnce({ rows: [row('more.csv')], total: 3 });
    const field = show();
    fireEvent.change(field, { target: { value: 'f' } });
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS - 20));
    await type(field, 'fit ');
    expect(commands.queryArtifacts).toHaveBeenCalledTimes(1);
    expect(commands.queryArtifacts).toHaveBeenCalledWith({
      search: 'fit',
      offset: 0,
      limit: 50,
      scope: 'projects/alpha',
    });
    expect(screen.getByText('alpha / fit.py · v2')).toBeDefined();
    // Outside the base folder and without a conversation: nothing to open.
    expect((screen.getByText('gone.csv').closest('button') as HTMLButtonElement).disabled).toBe(
      true,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Show more results' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(commands.queryArtifacts).toHaveBeenLastCalledWith(
      expect.objectContaining({ offset: 2 }),
    );
    expect(screen.getByText('more.csv')).toBeDefined();
    expect(screen.queryByRole('button', { name: 'Show more results' })).toBeNull();
  });

  it('lists versions: one without a saved copy can be neither opened nor compared', async () => {
    commands.queryArtifacts.mockResolvedValue({ rows: [row('fit.py')], total: 1 });
    commands.artifactVersions.mockResolvedValue([
      { version: 2, ts: 1_700_000_000, snapshot: { size: 12 } },
      { version: 1, ts: 1_690_000_000, runId: 'run 7' },
    ]);
    commands.artifactCompare.mockResolvedValue(false);
    await type(show(), 'fit');
    fireEvent.click(screen.getByRole('button', { name: 'Versions' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('button', { name: 'Version 2' })).toBeDefined();
    expect(screen.queryByRole('button', { name: 'Version 1' })).toBeNull();
    expect(screen.getByText('· copy unavailable', { exact: false })).toBeDefined();
    expect(screen.getAllByRole('button', { name: 'Compare with current' })).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Compare with current' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(commands.artifactCompare).toHaveBeenCalledWith('/base/projects/alpha', 'fit.py', 2);
    expect(screen.getByText('Different from current file')).toBeDefined();
    expect(screen.getByRole('button', { name: 'Run recipe' })).toBeDefined();
  });

  it('shows a failed search with its error and a retry, never as no match', async () => {
    commands.queryArtifacts
      .mockRejectedValueOnce('runs index: database is locked')
      .mockResolvedValueOnce({ rows: [row('fit.py')], total: 1 });
    await type(show(), 'fit');
    expect(screen.getByRole('alert').textContent).toContain('runs index: database is locked');
    expect(screen.queryByText('No saved result matches.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await act(() => vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS));
    expect(screen.getByText('fit.py')).toBeDefined();
  });

  it('says so when a found file is gone', async () => {
    commands.queryArtifacts.mockResolvedValue({ rows: [row('fit.py')], total: 1 });
    await type(
      show(() => Promise.resolve('This file is no longer available.')),
      'fit',
    );
    fireEvent.click(screen.getByText('fit.py'));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('This file is no longer available.')).toBeDefined();
  });
});
