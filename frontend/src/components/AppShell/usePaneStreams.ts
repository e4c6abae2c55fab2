// Conversations of other workspace folders stream live only through a client of their folder: the
// panes of the active Screen decide which folders need one.
import { useEffect } from 'react';
import type { SessionSummary } from '../../core/agentRecords';
import { leaves, type LayoutNode } from '../../core/layoutTree';
import { useLayoutStore } from '../../stores/layout';
import { useSessionStore } from '../../stores/session';

/** The folders of the sessions that the panes of a Screen show. */
export function shownFolders(tree: LayoutNode | null, sessions: SessionSummary[]): string[] {
  const folders: string[] = [];
  for (const leaf of leaves(tree)) {
    const folder = sessions.find((session) => session.id === leaf.sessionId)?.directory;
    if (folder && !folders.includes(folder)) folders.push(folder);
  }
  return folders;
}

export function usePaneStreams(): void {
  const tree = useLayoutStore((state) => state.tree);
  const sessions = useSessionStore((state) => state.sessions);
  const workspace = useSessionStore((state) => state.workspace);
  const ready = useSessionStore((state) => state.status === 'ready');
  const key = shownFolders(tree, sessions).join('\n');

  useEffect(() => {
    if (!ready) return;
    useSessionStore.getState().syncPaneStreams(key === '' ? [] : key.split('\n'));
  }, [key, workspace, ready]);
}
