// The desktop window loads our page again, with this mark, when the process drawing it ended
// under it; the page says so once, and the mark leaves the address before the router reads it.
const MARK = 'restarted';

let restarted = false;

export function takeRestartMark(): void {
  const url = new URL(window.location.href);
  if (!url.searchParams.has(MARK)) return;
  restarted = true;
  url.searchParams.delete(MARK);
  window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
}

/** True the first time it is asked after a restart. */
export function takeRestartNotice(): boolean {
  const pending = restarted;
  restarted = false;
  return pending;
}
