// What the connection loop reads back from the runtime: its recorded failure, the address it
// moved to, and the notice of a config it had to rebuild.
import type { ConnectionDeps, RuntimeBackend, RuntimeFailure } from './connectionTypes';

export async function readRuntimeFailure(backend: RuntimeBackend): Promise<RuntimeFailure | null> {
  try {
    const failure = await backend.runtimeFailure();
    return failure && typeof failure.exits === 'number' ? failure : null;
  } catch {
    return null;
  }
}

export function takeServerUrl(deps: Pick<ConnectionDeps, 'get' | 'set'>, url: unknown): void {
  if (typeof url === 'string' && url !== '' && url !== deps.get().serverUrl)
    deps.set({ serverUrl: url });
}

export async function reportQuarantinedConfig(
  deps: Pick<ConnectionDeps, 'backend' | 'log' | 'showError' | 'configRebuiltText'>,
): Promise<void> {
  let notice: unknown = null;
  try {
    notice = await deps.backend.takeConfigQuarantineNotice();
  } catch {
    notice = null;
  }
  if (typeof notice !== 'string' || notice === '') return;
  deps.log(`config: unreadable config was moved to ${notice} and rebuilt`);
  deps.showError(deps.configRebuiltText(notice));
}
