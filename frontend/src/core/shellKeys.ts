// The application's global keyboard shortcuts: which key does what, and where.

export type ShellAction =
  | 'toggleSidebar'
  | 'togglePalette'
  | 'toggleJump'
  | 'splitRight'
  | 'splitDown'
  | 'newScreen'
  | 'nextScreen'
  | 'previousScreen'
  | 'toggleZoom'
  | 'closePane'
  | 'focusPrevious'
  | 'focusNext';

export interface ShellKeyEvent {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export interface ShellKeyContext {
  pathname: string;
  narrow: boolean;
  browserMode: boolean;
  desktop: boolean;
  mac: boolean;
}

const isSettings = (pathname: string) =>
  pathname === '/settings' || pathname.startsWith('/settings/');

export function shellKeyAction(event: ShellKeyEvent, where: ShellKeyContext): ShellAction | null {
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const ctrl = event.ctrlKey || event.metaKey;
  if (ctrl && !event.shiftKey && !event.altKey) {
    if (key === 'b') return isSettings(where.pathname) ? null : 'toggleSidebar';
    if (key === 'k') return 'togglePalette';
  }
  const wide = !where.narrow && !where.browserMode;
  const jump = where.mac
    ? event.metaKey && !event.ctrlKey && !event.shiftKey && !event.altKey && key === 'j'
    : event.ctrlKey && event.shiftKey && !event.altKey && key === 'j';
  if (jump) return where.desktop && wide ? 'toggleJump' : null;
  if (!ctrl || !wide || !where.pathname.startsWith('/live')) return null;
  if (event.altKey) {
    if (key === 'ArrowLeft' || key === 'ArrowUp') return 'focusPrevious';
    if (key === 'ArrowRight' || key === 'ArrowDown') return 'focusNext';
    return null;
  }
  if (event.shiftKey) {
    if (key === 'd') return 'splitDown';
    if (event.key === ']' || event.key === '}') return 'nextScreen';
    if (event.key === '[' || event.key === '{') return 'previousScreen';
    if (key === 'Enter') return 'toggleZoom';
    return null;
  }
  if (key === 'd') return 'splitRight';
  if (key === 't') return 'newScreen';
  if (key === 'w') return 'closePane';
  return null;
}

/** The screen after (or before) the active one among its project's screens, wrapping around. */
export function wrappedScreen(ids: string[], activeId: string, step: 1 | -1): string | null {
  const index = ids.indexOf(activeId);
  if (index < 0 || ids.length < 2) return null;
  return ids[(index + step + ids.length) % ids.length]!;
}
