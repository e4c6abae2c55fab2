import { afterEach, expect, it, vi } from 'vitest';

async function load(answer: (command: string, args: object) => Promise<unknown>) {
  vi.resetModules();
  const invoke = vi.fn(answer);
  vi.stubGlobal('window', { __TAMSU__: { invoke, listen: () => () => {} } });
  const [{ openViewerWindow }, { setupI18n }] = await Promise.all([
    import('./viewerWindow'),
    import('../testing/i18n'),
  ]);
  setupI18n('en');
  return { openViewerWindow, invoke };
}

afterEach(() => vi.unstubAllGlobals());

const UUID_V4 = /^viewer-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

it('opens each viewer in a new centred 920 x 720 window of its own', async () => {
  const { openViewerWindow, invoke } = await load(() => Promise.resolve(null));
  await expect(openViewerWindow('/w', 'data/s.fits')).resolves.toBeNull();
  await expect(openViewerWindow('/w', 'data/s.fits', 'Spectrum')).resolves.toBeNull();
  const options = invoke.mock.calls.map(([command, args]): [string, Record<string, unknown>] => [
    command,
    (args as { options: Record<string, unknown> }).options,
  ]);
  expect(options.map(([command]) => command)).toEqual([
    'plugin:webview|create_webview_window',
    'plugin:webview|create_webview_window',
  ]);
  const [first, second] = options.map(([, o]) => o);
  expect(first).toMatchObject({
    url: '/detached?directory=%2Fw&path=data%2Fs.fits',
    title: 's.fits — Tamsu',
    width: 920,
    height: 720,
    center: true,
  });
  expect(second?.title).toBe('Spectrum — Tamsu');
  expect(first?.label).toMatch(UUID_V4);
  expect(second?.label).toMatch(UUID_V4);
  expect(first?.label).not.toBe(second?.label);
});

it.each([
  ['no folder', null, () => Promise.resolve(null), 'Invalid viewer link.'],
  [
    'a window the shell cannot create',
    '/w',
    () => Promise.reject('plugin:webview|create_webview_window is not available yet'),
    'plugin:webview|create_webview_window is not available yet',
  ],
  ['an exception on the way', '/w', () => Promise.reject(new Error('boom')), 'boom'],
])('answers the error text for %s', async (_name, directory, invoke, expected) => {
  const { openViewerWindow } = await load(invoke);
  await expect(openViewerWindow(directory, 'a.csv')).resolves.toBe(expected);
});
