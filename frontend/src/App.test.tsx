import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { createMemoryRouter } from 'react-router';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { finishedBeforeNextCase } from './testing/inFlight';

// Routes load their screens lazily; a busy machine can take seconds to import one.
const LAZY = { timeout: 120_000 };

type Loaded = Awaited<ReturnType<typeof importApp>>;

// The run-mode flags are fixed when the bundle loads, so each mode gets a fresh copy of the modules.
function loadApp() {
  return finishedBeforeNextCase(importApp());
}

async function importApp() {
  vi.resetModules();
  const [{ App }, { routes }, { setupI18n }, { usePreferencesStore }] = await Promise.all([
    import('./App'),
    import('./routes'),
    import('./testing/i18n'),
    import('./stores/preferences'),
  ]);
  setupI18n('en');
  return { App, routes, usePreferencesStore };
}

function start({ App, routes }: Loaded, path: string) {
  const router = createMemoryRouter(routes, { initialEntries: [path] });
  render(<App router={router} />);
  return router;
}

let browser: Loaded;

beforeAll(async () => {
  browser = await loadApp();
});

afterEach(() => {
  cleanup();
  delete window.__TAMSU__;
});

describe('routes', () => {
  it.each(['/', '/index.html'])('%s is replaced by /live', async (path) => {
    const router = start(browser, path);
    expect(await screen.findByRole('heading', { name: 'Workspace' }, LAZY)).toBeDefined();
    expect(router.state.location.pathname).toBe('/live');
    expect(router.state.historyAction).toBe('REPLACE');
  });

  it.each([
    ['/live/ses_1', 'Workspace'],
    ['/projects', 'Projects'],
    ['/files', 'Files'],
    ['/notebooks', 'Notebooks'],
    ['/runs', 'Runs'],
    ['/history', 'All sessions'],
    ['/skills', 'Manage skills'],
    ['/agents', 'Manage agents'],
    ['/settings', 'General'],
    ['/settings/nonsense', 'General'],
    ['/settings/appearance', 'Appearance'],
  ])('%s shows %s', async (path, title) => {
    start(browser, path);
    expect(await screen.findByRole('heading', { name: title }, LAZY)).toBeDefined();
  });

  it('an unknown path shows the not-found page whose link leads back', async () => {
    const router = start(browser, '/no/such/screen');
    expect(await screen.findByRole('heading', { name: '404 — Not found' }, LAZY)).toBeDefined();
    expect(screen.getByText('This page does not exist.')).toBeDefined();
    fireEvent.click(screen.getByRole('link', { name: 'Back to workspace' }));
    expect(await screen.findByRole('heading', { name: 'Workspace' }, LAZY)).toBeDefined();
    expect(router.state.location.pathname).toBe('/live');
  });
});

describe('detached viewer route', () => {
  it.each([
    ['no query parameters', '/detached'],
    ['an empty directory', '/detached?directory=&path=a.csv'],
    ['an empty path', '/detached?directory=%2Fw&path='],
    ['a full link outside the desktop app', '/detached?directory=%2Fw&path=a.csv'],
  ])('refuses %s', async (_name, path) => {
    start(browser, path);
    expect((await screen.findByRole('alert', {}, LAZY)).textContent).toBe('Invalid viewer link.');
  });

  it('shows the file and closes its own window in the desktop app', async () => {
    const invoke = vi.fn(() => Promise.reject('plugin:window|close is not available yet'));
    window.__TAMSU__ = { invoke, listen: () => () => {} };
    const desktop = await loadApp();
    start(desktop, '/detached?directory=%2Fw&path=data%2Frun%201.csv');
    // The preview is its own chunk; its first import is slow on a loaded machine.
    const heading = { name: 'data/run 1.csv' };
    expect(await screen.findByRole('heading', heading, LAZY)).toBeDefined();
    expect(screen.queryByRole('alert')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Close viewer' }));
    expect(invoke).toHaveBeenCalledWith('plugin:window|close', {});
  });
});

it('switching the language changes the texts and the document language', async () => {
  start(browser, '/live');
  await screen.findByRole('heading', { name: 'Workspace' }, LAZY);
  act(() => browser.usePreferencesStore.getState().setLocale('de'));
  expect(await screen.findByRole('heading', { name: 'Arbeitsbereich' }, LAZY)).toBeDefined();
  expect(document.documentElement.lang).toBe('de');
  expect(document.documentElement.dir).toBe('ltr');
  expect(localStorage.getItem('ruvo.locale')).toBe('de');
  act(() => browser.usePreferencesStore.getState().setLocale('en'));
});
