// The first start: launch the runtime (on the desktop), then wait for it to answer. Calls made
// while one start runs share it.
import type { ConnectionDeps } from './connectionTypes';
import { takeServerUrl } from './runtimeReads';

export function createBootstrap(
  deps: ConnectionDeps,
  connectRetry: () => Promise<boolean>,
): () => Promise<void> {
  const { backend, mode, get, set, log } = deps;
  let booting: Promise<void> | null = null;
  let subscribedToSessions = false;

  async function runBootstrap(): Promise<void> {
    void backend.detectTools().catch(() => undefined);
    if (mode.browserMode) {
      set({ serverUrl: backend.pageOrigin(), startStep: 'connecting' });
      await connectRetry();
      return;
    }
    if (!mode.desktop) return;
    log('bootstrap: starting bundled runtime');
    set({ startStep: 'launching' });
    let url: unknown;
    try {
      url = await backend.startRuntime();
    } catch (error) {
      const failure = deps.errorText(error);
      log(`bootstrap FAILED: ${failure}`);
      set({ error: failure, status: 'error' });
      return;
    }
    log(`bootstrap: runtime at ${typeof url === 'string' ? url : ''}`);
    takeServerUrl(deps, url);
    set({ startStep: 'connecting' });
    set({ runtimeStartedAt: await backend.runtimeStartedAt().catch(() => 0) });
    await connectRetry();
    if (!subscribedToSessions) {
      subscribedToSessions = true;
      try {
        backend.onSessionsChanged(() => deps.refreshSessions?.());
      } catch {
        // Without the subscription the list refreshes on the next connection.
      }
    }
  }

  return function bootstrap(): Promise<void> {
    booting ??= runBootstrap().finally(() => {
      booting = null;
      if (get().startStep !== null) set({ startStep: null });
    });
    return booting;
  };
}
