// Gets the agent server running through the back end and keeps one client connected to it:
// bounded retries while the runtime comes up, one restart when it does not, and giving up when the
// runtime keeps dying. The store that holds the fields is handed in, as are the back end and clock.
import { createAgentConnector, type ConnectProgress } from './agentConnector';
import { createBootstrap } from './connectionBootstrap';
import { createStatusHold } from './connectionHold';
import {
  CONNECT_ATTEMPTS,
  EXITS_TO_GIVE_UP,
  FAST_WAIT_MS,
  RESTART_ATTEMPT,
  SLOW_WAIT_MS,
  type ConnectionDeps,
  type ConnectionLoop,
} from './connectionTypes';
import { createDefaultModelSwitch } from './defaultModelSwitch';
import { readRuntimeFailure, reportQuarantinedConfig, takeServerUrl } from './runtimeReads';
import { createSwitching } from './runtimeSwitching';

export function createConnectionLoop(deps: ConnectionDeps): ConnectionLoop {
  const { backend, mode, get, set, log } = deps;
  const progress: ConnectProgress = { loopsInFlight: 0, lastFailure: null };
  const hold = createStatusHold(set);
  const connector = createAgentConnector(deps, hold, progress);
  const { connect } = connector;
  const switching = createSwitching(set);

  const text = (error: unknown) => deps.errorText(error);

  async function connectRetry(attempts = CONNECT_ATTEMPTS): Promise<boolean> {
    if (get().status === 'ready') hold.start();
    else set({ status: 'connecting' });
    set({ error: null });
    progress.lastFailure = null;
    progress.loopsInFlight++;
    try {
      const baseline = (await readRuntimeFailure(backend))?.exits ?? 0;
      let failureText: string | null = null;
      for (let attempt = 0; attempt < attempts; attempt++) {
        await connect();
        if (get().status === 'ready') {
          set({ modelSwitchError: null });
          void reportQuarantinedConfig(deps);
          return true;
        }
        failureText = progress.lastFailure ?? get().error ?? failureText;
        const failure = await readRuntimeFailure(backend);
        const exits = failure ? failure.exits - baseline : 0;
        if (failure && exits >= EXITS_TO_GIVE_UP) {
          set({ status: 'error', error: failure.message });
          log(`connect: giving up after ${exits} runtime exits`);
          void reportQuarantinedConfig(deps);
          return false;
        }
        if (mode.desktop) {
          try {
            if (attempt === RESTART_ATTEMPT) {
              takeServerUrl(deps, await backend.restartRuntime());
              set({ runtimeStartedAt: await backend.runtimeStartedAt() });
            } else {
              takeServerUrl(deps, await backend.startRuntime());
            }
          } catch (error) {
            failureText = text(error);
          }
        }
        await deps.sleep(attempt < RESTART_ATTEMPT ? FAST_WAIT_MS : SLOW_WAIT_MS);
      }
      set({ status: 'error', error: failureText });
      return false;
    } finally {
      progress.loopsInFlight--;
    }
  }

  const modelSwitch = createDefaultModelSwitch(deps, {
    client: connector.client,
    connectRetry,
    switching,
  });

  return {
    bootstrap: createBootstrap(deps, connectRetry),
    connectRetry,
    connect,
    reportQuarantinedConfig: () => reportQuarantinedConfig(deps),
    setApprovalMode: (approvalMode) =>
      switching(async () => {
        await backend.setApprovalMode(approvalMode);
        set({ approvalMode });
        await connectRetry();
      }),
    setProxySetting: (proxyMode, url) =>
      switching(async () => {
        await backend.setProxySetting(proxyMode, url);
        await connectRetry();
      }),
    reloadRuntimeConfig: (change) =>
      switching(async () => {
        await change();
        await connectRetry();
        await deps.reloadCatalogue?.();
      }),
    setDefaultModel: modelSwitch.setDefaultModel,
    client: connector.client,
    lastModelChoice: modelSwitch.lastModelChoice,
  };
}
