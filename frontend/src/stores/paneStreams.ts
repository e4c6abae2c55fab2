// Extra agent-server clients, one per workspace folder whose conversations are on screen but are
// not the runtime's own folder: the server streams a folder's events only to a client of that
// folder. Such a client names its folder only once the folder is admitted, since the server loads
// the folder's own agent configuration on the first request that names it. A folder that leaves
// the screen keeps its client a while, in case it comes back.
import type { AgentEvent } from '../agent/agentConnection';
import type { AgentServerClientOptions } from '../agent/agentServerClient';
import { samePath } from '../core/normalizedPath';

export const STREAM_LINGER_MS = 60000;

/** What the extra clients need of a client: the main one's kind, seen from here. */
export interface StreamClient {
  onEvent(listener: (event: AgentEvent) => void): () => void;
  connect(): Promise<void>;
  close(): void;
  getStatus(): string;
}

export interface PaneStreamDeps<C extends StreamClient> {
  /** Desktop application only: in a browser the gateway streams every folder. */
  enabled: () => boolean;
  workspace: () => string | null;
  createClient: (options: AgentServerClientOptions) => C;
  /** Whether requests may name the folder: the user trusted what its configuration does. */
  admit: (folder: string) => Promise<boolean>;
  onEvent: (event: AgentEvent) => void;
  log: (line: string) => void;
}

interface Stream<C> {
  folder: string;
  client: C;
  closeTimer?: ReturnType<typeof setTimeout>;
}

export function createPaneStreams<C extends StreamClient>(deps: PaneStreamDeps<C>) {
  const streams: Stream<C>[] = [];
  /** How the main client reached the server; extra clients go the same way. */
  let server: { baseUrl: string; password?: string } | null = null;

  const find = (folder: string) => streams.find((stream) => samePath(stream.folder, folder));

  function close(stream: Stream<C>): void {
    if (stream.closeTimer !== undefined) clearTimeout(stream.closeTimer);
    stream.client.close();
    streams.splice(streams.indexOf(stream), 1);
  }

  function open(folder: string): Stream<C> | undefined {
    if (!server) return undefined;
    const client = deps.createClient({
      ...server,
      directory: folder,
      admit: () => deps.admit(folder),
    });
    client.onEvent(deps.onEvent);
    const stream = { folder, client };
    streams.push(stream);
    deps.log(`stream → ${folder}`);
    client.connect().catch(() => undefined);
    return stream;
  }

  /** A client that gave up reconnecting is built anew when its folder is needed, as the main one is. */
  function live(folder: string): Stream<C> | undefined {
    const stream = find(folder);
    if (stream?.client.getStatus() !== 'error') return stream;
    close(stream);
    return open(folder);
  }

  /** The main client now serves `workspace` itself: its extra client goes. */
  function mainConnected(baseUrl: string, password: string | undefined): void {
    server = { baseUrl, ...(password !== undefined ? { password } : {}) };
    const workspace = deps.workspace();
    const own = workspace ? find(workspace) : undefined;
    if (own) close(own);
    for (const stream of streams.slice()) if (stream.closeTimer === undefined) live(stream.folder);
  }

  function sync(folders: readonly string[]): void {
    if (!deps.enabled() || !server) return;
    const workspace = deps.workspace();
    const wanted: string[] = [];
    for (const folder of folders) {
      if (folder === '' || (workspace && samePath(folder, workspace))) continue;
      if (!wanted.some((known) => samePath(known, folder))) wanted.push(folder);
    }
    for (const stream of streams.slice()) {
      if (wanted.some((folder) => samePath(folder, stream.folder))) {
        if (stream.closeTimer !== undefined) clearTimeout(stream.closeTimer);
        delete stream.closeTimer;
      } else if (workspace && samePath(stream.folder, workspace)) {
        close(stream);
      } else {
        stream.closeTimer ??= setTimeout(() => close(stream), STREAM_LINGER_MS);
      }
    }
    for (const folder of wanted) if (!live(folder)) open(folder);
  }

  return {
    sync,
    mainConnected,
    /**
     * The extra client of a folder. Where extra clients are made, one is made for a folder not on
     * screen too: the server loads a session's folder for any request that names the session, so
     * the runtime's own client must not speak for another folder's sessions.
     */
    clientFor: (folder: string) => {
      if (!deps.enabled()) return find(folder)?.client ?? null;
      const workspace = deps.workspace();
      if (workspace && samePath(folder, workspace)) return null;
      return (live(folder) ?? open(folder))?.client ?? null;
    },
    count: () => streams.length,
  };
}
