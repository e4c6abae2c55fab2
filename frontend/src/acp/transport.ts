// Lines to and from an ACP agent process that the back end runs.
import { acpSend, acpStart, acpStop } from '../bridge/commands';
import { errorText, failWith, listenEvent } from '../bridge/channel';
import { runMode } from '../bridge/runMode';

export const ACP_IN_BROWSER = 'ACP agents run on the desktop host, not in the browser client';

export interface LineTransport {
  send(line: string): void;
  onLine(listener: (line: string) => void): () => void;
  onClose(listener: (reason: string) => void): () => void;
  close(): void;
}

/** The back-end side of the transport; a test may put its own in place. */
export interface AcpBackEnd {
  desktop: boolean;
  start(agentId: string, command: string, args: string[]): Promise<unknown>;
  send(agentId: string, line: string): Promise<unknown>;
  stop(agentId: string): Promise<unknown>;
  listen<P>(event: string, handler: (payload: P) => void): () => void;
}

export const bridgeBackEnd: AcpBackEnd = {
  get desktop() {
    return runMode.desktopApp;
  },
  start: acpStart,
  send: acpSend,
  stop: acpStop,
  listen: (event, handler) => listenEvent(event, (received) => handler(received.payload as never)),
};

export async function startAcpTransport(
  agentId: string,
  command: string,
  args: string[],
  backEnd: AcpBackEnd = bridgeBackEnd,
): Promise<LineTransport> {
  if (!backEnd.desktop) failWith(ACP_IN_BROWSER);
  const lineListeners = new Set<(line: string) => void>();
  const closeListeners = new Set<(reason: string) => void>();
  let closed = false;
  const closeWith = (reason: string) => {
    if (closed) return;
    closed = true;
    for (const listener of [...closeListeners]) listener(reason);
  };
  const stopLines = backEnd.listen<{ agentId?: unknown; line?: unknown }>('acp:line', (payload) => {
    if (payload.agentId !== agentId || typeof payload.line !== 'string') return;
    for (const listener of [...lineListeners]) listener(payload.line);
  });
  const stopExit = backEnd.listen<{ agentId?: unknown; reason?: unknown }>(
    'acp:exit',
    (payload) => {
      if (payload.agentId !== agentId) return;
      closeWith(typeof payload.reason === 'string' ? payload.reason : '');
    },
  );
  await backEnd.stop(agentId).catch(() => undefined);
  try {
    await backEnd.start(agentId, command, args);
  } catch (error) {
    stopLines();
    stopExit();
    failWith(errorText(error));
  }
  return {
    send(line) {
      if (closed) return;
      backEnd.send(agentId, line).catch((error: unknown) => closeWith(errorText(error)));
    },
    onLine(listener) {
      lineListeners.add(listener);
      return () => lineListeners.delete(listener);
    },
    onClose(listener) {
      closeListeners.add(listener);
      return () => closeListeners.delete(listener);
    },
    close() {
      if (closed) return;
      closed = true;
      stopLines();
      stopExit();
      void backEnd.stop(agentId).catch(() => undefined);
    },
  };
}
