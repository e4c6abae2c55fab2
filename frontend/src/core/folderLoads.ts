// The agent server loads more folders than a request names: the folder it keeps a session in, for
// any request that names the session, and, on a configuration reload, every folder it has loaded,
// read anew as they are now. Each such folder is admitted as the folder a client names is.

/** What a client asks before a request that makes the server load a folder it does not name. */
export interface FolderLoads {
  /** Whether a request may name the session; `own` is the folder the client names itself. */
  session: (sessionId: string, own: string | undefined) => Promise<boolean>;
  /** Whether the server may read every folder it has loaded anew. */
  reload: () => Promise<boolean>;
  /** Notes a folder the page's clients name, which a later reload reads again. */
  named: (folder: string) => void;
}

export interface FolderLoadDeps {
  /** The folder the server keeps the session in; null when it keeps no such session. */
  sessionFolder: (sessionId: string) => Promise<string | null>;
  /** Whether the server may load the folder: trusted, or the server withholds its configuration. */
  admit: (folder: string) => Promise<boolean>;
  samePath: (a: string, b: string) => boolean;
}

export function createFolderLoads(deps: FolderLoadDeps): FolderLoads {
  /** Every folder named to the server in this page, in the order first named. */
  const named: string[] = [];
  const note = (folder: string) => {
    if (!named.some((known) => deps.samePath(known, folder))) named.push(folder);
  };
  return {
    named: note,
    session: async (sessionId, own) => {
      // Asked each time: an imported session may come back stored in another folder.
      const folder = await deps.sessionFolder(sessionId);
      if (folder === null || (own !== undefined && deps.samePath(folder, own))) return true;
      note(folder);
      return deps.admit(folder);
    },
    reload: async () => {
      // One at a time: each may put a question on screen.
      for (const folder of named.slice()) if (!(await deps.admit(folder))) return false;
      return true;
    },
  };
}

/** The segment after each "session" segment of a path names a session by id. */
export function sessionsInPath(path: string): string[] {
  const segments = (path.split('?')[0] ?? '').split('/');
  const sessions: string[] = [];
  segments.forEach((segment, index) => {
    const next = segments[index + 1];
    if (segment === 'session' && next !== undefined && next !== '')
      sessions.push(decodeURIComponent(next));
  });
  return sessions;
}

const RELOAD_PATHS = ['/global/config', '/global/dispose', '/instance/dispose', '/config'];

/** Routes that make the server drop what it loaded and read the folders anew. */
export function isReload(method: string, path: string): boolean {
  if (method === 'GET' || method === 'HEAD') return false;
  const bare = path.split('?')[0] ?? '';
  return RELOAD_PATHS.some((prefix) => bare === prefix || bare.startsWith(`${prefix}/`));
}
