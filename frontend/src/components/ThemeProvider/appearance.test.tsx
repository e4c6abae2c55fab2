import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { finishedBeforeNextCase } from '../../testing/inFlight';

type Listener = () => void;

/** A platform colour-scheme preference that the test can switch. */
function platformScheme(dark: boolean) {
  const listeners = new Set<Listener>();
  const query = {
    get matches() {
      return dark;
    },
    addEventListener: (_: string, listener: Listener) => listeners.add(listener),
    removeEventListener: (_: string, listener: Listener) => listeners.delete(listener),
  };
  vi.stubGlobal('matchMedia', () => query);
  return {
    switchTo(next: boolean) {
      dark = next;
      listeners.forEach((listener) => listener());
    },
  };
}

// The shell admits its own operations but may not carry them out yet.
function shellWithoutOperations() {
  const invoke = vi.fn((command: string) =>
    command === 'log_debug'
      ? Promise.resolve(null)
      : Promise.reject(`${command} is not available yet`),
  );
  return { invoke, listen: () => () => {} };
}

function mountProviders() {
  return finishedBeforeNextCase(importAndMountProviders());
}

async function importAndMountProviders() {
  vi.resetModules();
  const [{ ThemeProvider }, { ZoomProvider }, { usePreferencesStore }] = await Promise.all([
    import('./ThemeProvider'),
    import('../ZoomProvider/ZoomProvider'),
    import('../../stores/preferences'),
  ]);
  render(
    <ThemeProvider>
      <ZoomProvider>
        <p>page</p>
      </ZoomProvider>
    </ThemeProvider>,
  );
  return usePreferencesStore;
}

beforeEach(() => localStorage.clear());
afterEach(() => {
  cleanup();
  delete window.__TAMSU__;
  vi.unstubAllGlobals();
  document.documentElement.removeAttribute('style');
});

it('the system theme follows the platform without a reload; a fixed theme does not', async () => {
  const platform = platformScheme(false);
  localStorage.setItem('ruvo.theme.v2', 'system');
  const store = await mountProviders();
  expect(document.documentElement.dataset.theme).toBe('light');
  act(() => platform.switchTo(true));
  expect(document.documentElement.dataset.theme).toBe('dark');
  expect(store.getState().resolvedTheme).toBe('dark');
  act(() => store.getState().setTheme('light'));
  act(() => platform.switchTo(true));
  expect(document.documentElement.dataset.theme).toBe('light');
});

it('in the desktop the window follows theme and zoom, and an unavailable shell is tolerated', async () => {
  platformScheme(false);
  const shell = shellWithoutOperations();
  window.__TAMSU__ = shell;
  localStorage.setItem('ruvo.zoom', '1.5');
  localStorage.setItem('ruvo.theme.v2', 'dark');
  const store = await mountProviders();
  expect(shell.invoke).toHaveBeenCalledWith('plugin:webview|set_webview_zoom', { value: 1.5 });
  expect(shell.invoke).toHaveBeenCalledWith('plugin:window|set_theme', { theme: 'dark' });
  expect(document.documentElement.style.getPropertyValue('--zoom')).toBe('1.5');

  store.getState().resetZoom();
  act(() => void fireEvent.keyDown(window, { key: '+', ctrlKey: true }));
  expect(store.getState().zoom).toBe(1.1);
  expect(document.documentElement.style.getPropertyValue('--zoom')).toBe('1.1');
  act(() => void fireEvent.keyDown(window, { key: '+', ctrlKey: true, altKey: true }));
  expect(store.getState().zoom).toBe(1.1);
  await vi.waitFor(() =>
    expect(shell.invoke).toHaveBeenCalledWith('log_debug', {
      message: 'plugin:window|set_theme failed: plugin:window|set_theme is not available yet',
    }),
  );
});

it('in a browser the zoom keys are left to the browser', async () => {
  platformScheme(false);
  const store = await mountProviders();
  const event = new KeyboardEvent('keydown', { key: '+', ctrlKey: true, cancelable: true });
  window.dispatchEvent(event);
  expect(event.defaultPrevented).toBe(false);
  expect(store.getState().zoom).toBe(1);
});
