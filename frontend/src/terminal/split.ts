// The terminal menu's splits: another terminal in the same folder, or a conversation whose
// first turn will run in that folder. A terminal beside a pane of no known folder (a new
// conversation's) opens in the active workspace, where that conversation's turns will run.
import type { SplitDir } from '../core/layoutTree';
import type { LayoutState } from '../stores/layoutState';
import { paneDraftKey } from '../stores/sessionFields';

export function splitBesideTerminal(
  stores: {
    layout: Pick<LayoutState, 'openContentPane' | 'dockSession'>;
    aimDraft: (key: string, folder: string | null) => void;
    workspace: string | null;
  },
  leafId: string,
  cwd: string | undefined,
  dir: SplitDir,
  what: 'terminal' | 'session',
): void {
  if (what === 'terminal') {
    const folder = cwd || stores.workspace;
    stores.layout.openContentPane({ kind: 'terminal', ...(folder ? { cwd: folder } : {}) }, dir);
    return;
  }
  const pane = stores.layout.dockSession(leafId, dir === 'row' ? 'right' : 'bottom', null);
  if (pane && cwd) stores.aimDraft(paneDraftKey(pane), cwd);
}
