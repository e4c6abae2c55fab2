// The shell's updater, process and app plug-ins. Failures reach the caller as texts.
import { failWith, invokeOn, NOT_DESKTOP } from './channel';
import { shellBridge } from './runMode';

export interface OfferedUpdate {
  rid: number;
  version: string;
  currentVersion?: string;
  date?: string;
  body?: string;
}

export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished' };

const PROGRESS_EVENT = 'updater:download-progress';

function shell(operation: string, args: object = {}): Promise<unknown> {
  const bridge = shellBridge();
  if (!bridge) failWith(NOT_DESKTOP);
  return invokeOn(bridge, operation, { ...args });
}

/** A build that names no update server: there is nothing to check. */
export const NOT_CONFIGURED = 'not-configured';

/** The offered update, null when the installed version is the newest, or NOT_CONFIGURED. */
export async function checkForUpdate(): Promise<OfferedUpdate | null | typeof NOT_CONFIGURED> {
  const answer = (await shell('plugin:updater|check')) as
    (OfferedUpdate & { configured?: boolean }) | null;
  if (answer?.configured === false) return NOT_CONFIGURED;
  return answer && typeof answer.rid === 'number' ? answer : null;
}

/** Downloads and checks the update, reporting the download's progress events on the way. */
export async function downloadUpdate(
  rid: number,
  onEvent: (event: DownloadEvent) => void,
): Promise<void> {
  const bridge = shellBridge();
  if (!bridge) failWith(NOT_DESKTOP);
  const stop = bridge.listen(PROGRESS_EVENT, (payload) => {
    const event = payload as (DownloadEvent & { rid?: number }) | null;
    if (event?.rid === rid) onEvent(event);
  });
  try {
    await invokeOn(bridge, 'plugin:updater|download', { rid });
  } finally {
    stop();
  }
}

/** Puts the downloaded update in place of the running version; the restart starts it. */
export const installUpdate = (rid: number) => shell('plugin:updater|install', { rid });

export const releaseUpdate = (rid: number) => shell('plugin:resources|close', { rid });

export const restartApplication = () => shell('plugin:process|restart');

export const applicationVersion = async () => String(await shell('plugin:app|version'));
