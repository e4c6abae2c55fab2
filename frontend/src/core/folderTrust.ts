// A folder someone else made may carry agent configuration that starts programs; the agent works
// there without it until the user trusts the folder. Each folder is asked about once a run, and
// only when its configuration would start something.
import type { FolderAgentTrust } from '../bridge/commands';

export interface FolderTrustDeps {
  check: (folder: string) => Promise<FolderAgentTrust>;
  /** Shows the question naming what would run; answers whether the user trusts the folder. */
  ask: (programs: string[]) => Promise<boolean>;
  trust: (folder: string) => Promise<unknown>;
  showError: (message: string) => void;
}

export function createFolderTrustPrompt(deps: FolderTrustDeps): (folder: string) => Promise<void> {
  const asked = new Set<string>();
  return async (folder) => {
    if (asked.has(folder)) return;
    asked.add(folder);
    try {
      const { trusted, programs } = await deps.check(folder);
      if (trusted || programs.length === 0) return;
      if (await deps.ask(programs)) await deps.trust(folder);
    } catch (error) {
      deps.showError(error instanceof Error ? error.message : String(error));
    }
  };
}
