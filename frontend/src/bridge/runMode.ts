import { computeRunMode, type RunMode } from '../core/runMode';

export interface ShellBridge {
  invoke(command: string, args?: object): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): () => void;
  /** The window paints its pages on the processor, without a GPU. */
  paintsOnProcessor?: boolean;
}

declare global {
  interface Window {
    __TAMSU__?: ShellBridge;
    __VY_WEB__?: unknown;
  }
}

const page: Window | undefined = typeof window === 'undefined' ? undefined : window;

/** Fixed for the page's life: computed once when the bundle loads. */
export const runMode: RunMode = computeRunMode(page);

/** The shell's command channel, or null outside the desktop. */
export function shellBridge(): ShellBridge | null {
  return runMode.desktop && page?.__TAMSU__ ? page.__TAMSU__ : null;
}
