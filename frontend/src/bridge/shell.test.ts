import { afterEach, describe, expect, it, vi } from 'vitest';

type Shell = typeof import('./shell');

async function load(win?: object): Promise<Shell> {
  vi.resetModules();
  if (win) vi.stubGlobal('window', win);
  return import('./shell');
}

// The shell admits its own operations but does not carry them out yet.
function shellWithoutOperations() {
  const invoke = vi.fn((command: string) =>
    command === 'log_debug'
      ? Promise.resolve(null)
      : Promise.reject(`${command} is not available yet`),
  );
  return { invoke, listen: () => () => {} };
}

afterEach(() => vi.unstubAllGlobals());

describe('operations the shell does not provide yet', () => {
  it.each<[string, (s: Shell) => Promise<unknown>, unknown]>([
    ['plugin:window|close', (s) => s.closeCurrentWindow(), undefined],
    ['plugin:window|set_theme', (s) => s.setWindowTheme('dark'), undefined],
    ['plugin:webview|set_webview_zoom', (s) => s.setWebviewZoom(1.25), undefined],
    ['plugin:clipboard-manager|read_text', (s) => s.readClipboardText(), null],
  ])('%s answers its fallback and leaves a debug line', async (operation, run, fallback) => {
    const bridge = shellWithoutOperations();
    const shell = await load({ __TAMSU__: bridge });
    await expect(run(shell)).resolves.toEqual(fallback);
    await vi.waitFor(() =>
      expect(bridge.invoke).toHaveBeenCalledWith('log_debug', {
        message: `${operation} failed: ${operation} is not available yet`,
      }),
    );
  });

  it('copying text reports the failure to the caller', async () => {
    const shell = await load({ __TAMSU__: shellWithoutOperations() });
    await expect(shell.copyText('x')).rejects.toBe(
      'plugin:clipboard-manager|write_text is not available yet',
    );
  });

  it('asks the shell about notifications only while the page has not decided', async () => {
    const bridge = shellWithoutOperations();
    vi.stubGlobal('Notification', { permission: 'default' });
    const shell = await load({ __TAMSU__: bridge });
    await expect(shell.notificationPermissionGranted()).resolves.toBe(false);
    vi.stubGlobal('Notification', { permission: 'granted' });
    await expect(shell.notificationPermissionGranted()).resolves.toBe(true);
    expect(
      bridge.invoke.mock.calls.filter(([command]) => command.startsWith('plugin:notification')),
    ).toHaveLength(1);
  });
});

describe('outside the desktop', () => {
  it('copies through the browser and reports its failure as text', async () => {
    const writeText = vi.fn(() => Promise.reject(new Error('Document is not focused.')));
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    const shell = await load({});
    await expect(shell.copyText('x')).rejects.toBe('Document is not focused.');
    expect(writeText).toHaveBeenCalledWith('x');
  });

  it.each<[string, (s: Shell) => Promise<unknown>, unknown]>([
    ['close', (s) => s.closeCurrentWindow(), undefined],
    ['read clipboard', (s) => s.readClipboardText(), null],
  ])('%s answers its fallback', async (_name, run, fallback) => {
    const shell = await load();
    await expect(run(shell)).resolves.toEqual(fallback);
  });

  it('cannot create windows', async () => {
    const shell = await load();
    await expect(
      shell.createWebviewWindow({
        label: 'l',
        url: '/',
        title: 't',
        width: 1,
        height: 1,
        center: true,
      }),
    ).rejects.toBe('not running in the desktop app');
  });
});
