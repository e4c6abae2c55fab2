// The terminal menu's splits: another terminal in the same folder, or a conversation whose
// first turn will run in that folder. A terminal beside a pane of no known folder (a new
// conversation's) opens in `startFolder`: the Screen's project or the active workspace.
import type { Edge, PaneContent, SplitDir } from '../core/layoutTree';

/** What a split changes, handed in by the caller: the layout and the new pane's draft. */
export interface SplitStores {
  layout: {
    openContentPane: (content: PaneContent, dir?: SplitDir) => string;
    dockSession: (targetId: string, edge: Edge, sessionId: string | null) => string | null;
  };
  aimPaneDraft: (paneId: string, folder: string) => void;
  startFolder: string | undefined;
}

export function splitBesideTerminal(
  stores: SplitStores,
  leafId: string,
  cwd: string | undefined,
  dir: SplitDir,
  what: 'terminal' | 'session',
): void {
  if (what === 'terminal') {
    const folder = cwd || stores.startFolder;
    stores.layout.openContentPane({ kind: 'terminal', ...(folder ? { cwd: folder } : {}) }, dir);
    return;
  }
  const pane = stores.layout.dockSession(leafId, dir === 'row' ? 'right' : 'bottom', null);
  if (pane && cwd) stores.aimPaneDraft(pane, cwd);
}
