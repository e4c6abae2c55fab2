// The webview shell's own operations. Several are not provided by the shell yet; every one degrades
// to its fallback and leaves a debug line rather than failing the caller.
import { errorText, failWith, invokeOn, NOT_DESKTOP } from './channel';
import { logDebug } from './commands';
import { shellBridge } from './runMode';

async function shellOperation<T>(operation: string, args: object, fallback: T): Promise<T> {
  const bridge = shellBridge();
  if (!bridge) return fallback;
  try {
    return (await invokeOn(bridge, operation, { ...args })) as T;
  } catch (error) {
    void logDebug(`${operation} failed: ${errorText(error)}`);
    return fallback;
  }
}

export interface WindowOptions {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  center: boolean;
}

/** Rejects with the shell's error text when the window could not be created. */
export async function createWebviewWindow(options: WindowOptions): Promise<void> {
  const bridge = shellBridge();
  if (!bridge) failWith(NOT_DESKTOP);
  await invokeOn(bridge, 'plugin:webview|create_webview_window', { options });
}

export const closeCurrentWindow = () => shellOperation('plugin:window|close', {}, undefined);

export const isWindowFullscreen = () =>
  shellOperation<boolean>('plugin:window|is_fullscreen', {}, false);

export const setWindowTheme = (theme: 'dark' | 'light') =>
  shellOperation('plugin:window|set_theme', { theme }, undefined);

export const setWebviewZoom = (value: number) =>
  shellOperation('plugin:webview|set_webview_zoom', { value }, undefined);

/** Desktop: the shell's clipboard; elsewhere the browser's. Failures reach the caller. */
export async function copyText(text: string): Promise<void> {
  const bridge = shellBridge();
  if (bridge) {
    await invokeOn(bridge, 'plugin:clipboard-manager|write_text', { text });
    return;
  }
  try {
    await navigator.clipboard.writeText(text);
  } catch (error) {
    failWith(errorText(error));
  }
}

export const readClipboardText = () =>
  shellOperation<string | null>('plugin:clipboard-manager|read_text', {}, null);

/** Whether turn notifications may be shown; the page's own permission decides once it is set. */
export async function notificationPermissionGranted(): Promise<boolean> {
  if (typeof Notification === 'undefined') return false;
  if (Notification.permission !== 'default') return Notification.permission === 'granted';
  return shellOperation('plugin:notification|is_permission_granted', {}, false);
}
