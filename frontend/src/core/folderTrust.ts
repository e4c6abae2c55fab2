// A folder someone else made may carry agent configuration that starts programs, sends requests
// elsewhere or changes what the agent may do; the agent server loads it as soon as a request
// names the folder. So nothing names such a folder before the user trusted it. The question is
// asked once for what a folder's configuration holds: a change to it is asked about again, a
// "no" holds until it changes.
/** What a folder's own agent configuration would do, by kind, and whether the user trusted it. */
export interface FolderAgentTrust {
  trusted: boolean;
  programs: string[];
  requests: string[];
  approvals: string[];
  instructions: string[];
  agents: string[];
  sharing: string[];
  unreadable: string[];
  /** Settings by key and files by name that none of the kinds above describes. */
  other: string[];
  /** What the agent reads of the folder even before it is trusted. */
  readWhileUntrusted: string[];
  /** Names the configuration the answer describes: trusting it trusts that one only. */
  fingerprint: string;
}

/** The answer for a folder whose configuration holds nothing to ask about, or one like it. */
export function folderTrustAnswer(overrides: Partial<FolderAgentTrust> = {}): FolderAgentTrust {
  return {
    trusted: true,
    programs: [],
    requests: [],
    approvals: [],
    instructions: [],
    agents: [],
    sharing: [],
    unreadable: [],
    other: [],
    readWhileUntrusted: [],
    fingerprint: '',
    ...overrides,
  };
}

export interface FolderTrustDeps {
  check: (folder: string) => Promise<FolderAgentTrust>;
  /** Shows the question naming what the configuration does; answers whether the user trusts it. */
  ask: (folder: string, trust: FolderAgentTrust) => Promise<boolean>;
  trust: (folder: string, fingerprint: string) => Promise<unknown>;
  showError: (message: string) => void;
  /** Whether the running server withholds every folder's own configuration. */
  withheld: () => Promise<boolean>;
}

export const FOLDER_NOT_TRUSTED = 'This folder’s agent configuration is not trusted';

export interface FolderTrustGate {
  /** Whether requests may name the folder, asking the user first where that is needed. */
  admit: (folder: string) => Promise<boolean>;
  /**
   * Whether the running server may load the folder: trusted, or the server withholds every
   * folder's configuration, in which case the question comes meanwhile and holds up nothing.
   */
  admitLoaded: (folder: string) => Promise<boolean>;
}

export function createFolderTrustGate(deps: FolderTrustDeps): FolderTrustGate {
  /** Answers "no" by folder and fingerprint. */
  const declined = new Set<string>();
  /** The question being asked about each folder, which callers that come meanwhile share. */
  const asking = new Map<string, Promise<boolean>>();
  /** One question on screen at a time. */
  let queue: Promise<unknown> = Promise.resolve();

  async function question(folder: string, answer: FolderAgentTrust): Promise<boolean> {
    const turn = queue.then(() => deps.ask(folder, answer));
    queue = turn.catch(() => undefined);
    if (!(await turn)) {
      declined.add(`${answer.fingerprint}\n${folder}`);
      return false;
    }
    await deps.trust(folder, answer.fingerprint);
    return true;
  }

  async function decide(folder: string): Promise<boolean> {
    const answer = await deps.check(folder);
    if (answer.trusted) return true;
    if (declined.has(`${answer.fingerprint}\n${folder}`)) return false;
    return question(folder, answer);
  }

  function admit(folder: string): Promise<boolean> {
    let pending = asking.get(folder);
    if (!pending) {
      pending = decide(folder).catch((error: unknown) => {
        deps.showError(error instanceof Error ? error.message : String(error));
        return false;
      });
      asking.set(folder, pending);
      const settled = pending;
      void settled.finally(() => {
        if (asking.get(folder) === settled) asking.delete(folder);
      });
    }
    return pending;
  }

  return {
    admit,
    admitLoaded: async (folder) => {
      const withheld = await deps.withheld().catch(() => false);
      if (!withheld) return admit(folder);
      void admit(folder);
      return true;
    },
  };
}
