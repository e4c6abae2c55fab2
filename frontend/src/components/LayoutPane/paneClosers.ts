// How each shown pane closes, asking first where it would lose something, so that a key
// closes a pane exactly as its close button does.
const closers = new Map<string, () => void>();

export function registerPaneCloser(paneId: string, close: () => void): () => void {
  closers.set(paneId, close);
  return () => {
    if (closers.get(paneId) === close) closers.delete(paneId);
  };
}

/** False when no pane of that id is shown. */
export function requestPaneClose(paneId: string): boolean {
  const close = closers.get(paneId);
  close?.();
  return close !== undefined;
}
