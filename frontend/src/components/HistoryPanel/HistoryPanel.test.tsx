import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { usePreferencesStore } from '../../stores/preferences';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { HistoryPanel } from './HistoryPanel';

const commands = vi.hoisted(() => ({
  artifactHistory: vi.fn(),
  artifactEnvLockfile: vi.fn(),
  listProvenance: vi.fn(),
  queryRuns: vi.fn(),
  readEnvLockfile: vi.fn(),
}));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  ...commands,
}));

const env = (hash: string) => ({
  python: '3.11.4',
  platform: 'linux',
  app: '0.4.0',
  packages: { count: 2, hash },
});
const versions = [
  { version: 1, ts: 1_700_000_000, tool: 'write', content: 'v = 1', env: env('h1') },
  {
    version: 2,
    ts: 1_700_000_100,
    tool: 'edit',
    diff: '--- a\n+++ b\n@@ -1 +1 @@\n-v = 1\n+v = 2',
  },
  {
    version: 3,
    ts: 1_700_000_200,
    tool: 'write',
    content: 'v = 3',
    model: 'tamsu/small',
    sessionId: 'ses_9',
    env: env('h3'),
  },
];

function Where() {
  return <output aria-label="route">{useLocation().pathname}</output>;
}

async function show(props: { workspace?: string; path?: string } = {}) {
  render(
    <TooltipProvider>
      <MemoryRouter initialEntries={['/files']}>
        <Routes>
          <Route path="/files" element={<HistoryPanel path="fit.py" language="py" {...props} />} />
          <Route path="*" element={<Where />} />
        </Routes>
      </MemoryRouter>
    </TooltipProvider>,
  );
  await act(() => Promise.resolve());
}

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  for (const mock of Object.values(commands)) mock.mockReset();
  usePreferencesStore.getState().setComposerDraft(null);
});
afterEach(cleanup);

describe('the history panel', () => {
  it('shows a failed query with its error and a retry, never as no versions', async () => {
    commands.listProvenance.mockRejectedValueOnce('provenance log unreadable');
    commands.listProvenance.mockResolvedValue(versions);
    await show();
    expect(screen.getByRole('alert').textContent).toContain('provenance log unreadable');
    expect(screen.queryByText(/No versions recorded yet/)).toBeNull();
    await act(() => Promise.resolve(screen.getByRole('button', { name: 'Retry' }).click()));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('asks for the history of a name that is not UTF-8 by the very path it was listed under', async () => {
    // The back end lists such a name with each stray byte as a character of U+F780 to U+F7FF.
    const listed = 'r\uf7e9sum\uf7e9.csv';
    commands.listProvenance.mockResolvedValue(versions);
    commands.artifactHistory.mockResolvedValue(versions);
    await show({ path: listed });
    expect(commands.listProvenance).toHaveBeenCalledWith(listed);
    cleanup();
    await show({ path: listed, workspace: '/base/projects/p' });
    expect(commands.artifactHistory).toHaveBeenCalledWith('/base/projects/p', listed);
  });

  it('lists the newest version first and opens it', async () => {
    commands.listProvenance.mockResolvedValue(versions);
    await show();
    const toggles = screen
      .getAllByRole('button')
      .filter((button) => button.hasAttribute('aria-expanded'));
    expect(
      toggles.map((button) =>
        [...button.children]
          .slice(0, 2)
          .map((part) => part.textContent)
          .join(' '),
      ),
    ).toEqual(['v3 write', 'v2 edit', 'v1 write']);
    expect(toggles.map((button) => button.getAttribute('aria-expanded'))).toEqual([
      'true',
      'false',
      'false',
    ]);
    expect(screen.getByText('tamsu/small')).toBeDefined();
    expect(screen.getByText('py 3.11.4 · linux · app 0.4.0')).toBeDefined();
  });

  it('offers no Reproduce for a diff without a known run, and colours the diff', async () => {
    commands.listProvenance.mockResolvedValue(versions);
    await show();
    fireEvent.click(screen.getByRole('button', { name: /v2\s*edit/ }));
    expect(screen.queryByRole('button', { name: 'Reproduce' })).toBeNull();
    expect(screen.getByText('+v = 2').getAttribute('data-tone')).toBe('added');
    expect(screen.getByText('-v = 1').getAttribute('data-tone')).toBe('removed');
    expect(screen.getByText('+++ b').getAttribute('data-tone')).toBe('meta');
  });

  it('opens one lockfile at a time and closes it from its own button', async () => {
    commands.artifactHistory.mockResolvedValue(versions);
    let answer: (text: string) => void = () => undefined;
    commands.artifactEnvLockfile.mockImplementation(
      (_workspace: string, hash: string) =>
        new Promise((resolve) => {
          answer = (text) => resolve(`${hash}: ${text}`);
        }),
    );
    await show({ workspace: '/base/projects/p' });
    fireEvent.click(screen.getByRole('button', { name: '2 packages' }));
    expect(screen.getByText('Loading…')).toBeDefined();
    await act(() => {
      answer('numpy==2.0');
      return Promise.resolve();
    });
    expect(screen.getByText('h3: numpy==2.0')).toBeDefined();
    expect(commands.artifactEnvLockfile).toHaveBeenCalledWith('/base/projects/p', 'h3');
    fireEvent.click(screen.getByRole('button', { name: '2 packages' }));
    expect(screen.queryByText('h3: numpy==2.0')).toBeNull();
  });

  it('says so when a lockfile cannot be read', async () => {
    commands.listProvenance.mockResolvedValue(versions);
    commands.readEnvLockfile.mockResolvedValue(null);
    await show();
    fireEvent.click(screen.getByRole('button', { name: '2 packages' }));
    await act(() => Promise.resolve());
    expect(screen.getByText('(lockfile unavailable)')).toBeDefined();
  });

  it('drafts the version prompt and goes to its conversation', async () => {
    commands.listProvenance.mockResolvedValue(versions);
    await show();
    fireEvent.click(screen.getByRole('button', { name: 'Reproduce' }));
    const draft = usePreferencesStore.getState().composerDraft ?? '';
    expect(
      draft.startsWith(
        'Reproduce `fit.py` (provenance v3). It was produced with Python 3.11.4 on linux.',
      ),
    ).toBe(true);
    expect(draft.endsWith('\n```\nv = 3\n```')).toBe(true);
    expect(screen.getByRole('status', { name: 'route' }).textContent).toBe('/live/ses_9');
  });

  it('asks the index for the run of the version shown, not for the whole run log', async () => {
    commands.listProvenance.mockResolvedValue([
      { version: 1, ts: 1_700_000_000, tool: 'run', runId: 'r-7' },
      { version: 2, ts: 1_700_000_100, tool: 'run', runId: 'r-8' },
    ]);
    commands.queryRuns.mockResolvedValue({
      rows: [{ runId: 'r-8', ts: 1, command: 'python make.py', status: 'ok', outputs: [] }],
      total: 1,
      facets: { status: [], surface: [] },
    });
    await show();
    await act(() => Promise.resolve());
    expect(commands.queryRuns).toHaveBeenCalledTimes(1);
    expect(commands.queryRuns).toHaveBeenCalledWith({ runId: 'r-8', limit: 1 });
    expect(screen.getByText('python make.py')).toBeDefined();
  });

  it("drafts a registered workspace's run prompt once the run is found", async () => {
    commands.artifactHistory.mockResolvedValue([
      { version: 1, ts: 1_700_000_000, tool: 'run', runId: 'r-7' },
    ]);
    commands.queryRuns.mockResolvedValue({
      rows: [{ runId: 'r-7', ts: 1, command: 'python make.py', status: 'ok', outputs: [] }],
      total: 1,
      facets: { status: [], surface: [] },
    });
    await show({ workspace: '/base/projects/p' });
    await act(() => Promise.resolve());
    expect(commands.queryRuns).toHaveBeenCalledWith({ runId: 'r-7', limit: 1 });
    expect(screen.getByRole('link', { name: 'r-7' }).getAttribute('href')).toBe('/runs?run=r-7');
    expect(screen.getByText('python make.py')).toBeDefined();
    fireEvent.click(screen.getByRole('button', { name: 'Reproduce' }));
    expect(usePreferencesStore.getState().composerDraft).toContain('Reproduce run `r-7`');
    expect(screen.getByRole('status', { name: 'route' }).textContent).toBe('/live');
  });

  it.each([
    [
      'nothing recorded',
      () => commands.listProvenance.mockResolvedValue([]),
      /No versions recorded yet/,
    ],
    [
      'a failed load',
      () => commands.listProvenance.mockRejectedValue(new Error('index locked')),
      /index locked/,
    ],
  ])('shows %s', async (_, arrange, text) => {
    arrange();
    await show();
    expect(screen.getByText(text)).toBeDefined();
  });
});
