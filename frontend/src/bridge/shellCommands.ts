// The back end's commands for the application shell: its debug log and its setup progress.
import { call, listenEvent, nothing } from './channel';
import { shellBridge } from './runMode';

/** One debug line; never fails and sends nothing outside the desktop. */
export function logDebug(message: string): Promise<void> {
  const bridge = shellBridge();
  if (!bridge) return Promise.resolve();
  return call<void>('log_debug', { message }, nothing).catch(() => undefined);
}

export function onSetupProgress(
  handler: (payload: { task: string; line: string }) => void,
): () => void {
  return listenEvent<{ task: string; line: string }>('setup-progress', (event) =>
    handler(event.payload),
  );
}
