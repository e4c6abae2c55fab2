export interface RunMode {
  /** The webview shell's bridge object is present. */
  desktop: boolean;
  /** The gateway served the page and said so with `__VY_WEB__`. */
  browserMode: boolean;
  desktopApp: boolean;
}

export interface RunModeWindow {
  __TAMSU__?: unknown;
  __VY_WEB__?: unknown;
}

export function computeRunMode(win: RunModeWindow | undefined): RunMode {
  const desktop = win?.__TAMSU__ != null;
  const browserMode = win?.__VY_WEB__ === true;
  return { desktop, browserMode, desktopApp: desktop && !browserMode };
}
