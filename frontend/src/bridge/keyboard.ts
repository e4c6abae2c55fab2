// Which keyboard the user types on. The desktop application runs on Linux only, whatever its web
// view reports itself as; the web client asks the browser it runs in.
import { runMode } from './runMode';

export function isMac(): boolean {
  if (runMode.desktop || typeof navigator === 'undefined') return false;
  return /Mac|iPhone|iPad/i.test(navigator.platform || navigator.userAgent);
}
