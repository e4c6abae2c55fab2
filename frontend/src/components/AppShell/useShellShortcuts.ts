import { useEffect, useRef } from 'react';
import { useLocation } from 'react-router';
import { runMode } from '../../bridge/runMode';
import { projectGroups, projectOf } from '../../core/layoutGroups';
import { findLeaf, leaves } from '../../core/layoutTree';
import { shellKeyAction, wrappedScreen, type ShellAction } from '../../core/shellKeys';
import { isMac } from '../../bridge/keyboard';
import { useLayoutStore } from '../../stores/layout';
import { usePreferencesStore } from '../../stores/preferences';
import { useSessionStore } from '../../stores/session';
import { requestPaneClose } from '../LayoutPane/paneClosers';
import { draftKeyOf, type Go } from '../../stores/shellActions';

export const JUMP_OPEN_EVENT = 'ruvo:jump-palette-open';
export const JUMP_TOGGLE_EVENT = 'ruvo:jump-palette-toggle';

/** The folder of the focused pane: its conversation's, else its draft's. */
function focusedFolder(leafId: string | null): string | null {
  const leaf = leafId ? findLeaf(useLayoutStore.getState().tree, leafId) : undefined;
  if (!leaf || leaf.content) return null;
  const session = useSessionStore.getState();
  if (leaf.sessionId)
    return session.sessions.find((entry) => entry.id === leaf.sessionId)?.directory ?? null;
  return session.draftWorkspaces[draftKeyOf(leaf.id)] ?? null;
}

/** Carries out one shortcut; false when it does not apply here, so the key goes on. */
export function performShellAction(action: ShellAction, go: Go): boolean {
  const layout = useLayoutStore.getState();
  const preferences = usePreferencesStore.getState();
  switch (action) {
    case 'toggleSidebar':
      preferences.toggleSidebar();
      return true;
    case 'togglePalette':
      preferences.setPaletteOpen(!preferences.paletteOpen);
      return true;
    case 'toggleJump':
      window.dispatchEvent(new Event(JUMP_TOGGLE_EVENT));
      return true;
    case 'splitRight':
    case 'splitDown': {
      const dir = action === 'splitRight' ? 'row' : 'col';
      if (!layout.tree) {
        layout.reset(null);
        go('/live');
        return true;
      }
      // The new pane's draft starts where the focused pane works.
      const folder = focusedFolder(layout.focusedLeafId);
      const added = layout.split(dir, null);
      if (added && folder) useSessionStore.getState().aimDraft(draftKeyOf(added), folder);
      go('/live');
      return true;
    }
    case 'newScreen':
      layout.addGroup();
      go('/live');
      return true;
    case 'nextScreen':
    case 'previousScreen': {
      const active = layout.groups.find((group) => group.id === layout.activeGroupId);
      const ids = projectGroups(layout.groups, projectOf(active)).map((group) => group.id);
      const next = wrappedScreen(ids, layout.activeGroupId, action === 'nextScreen' ? 1 : -1);
      if (next) layout.setActiveGroup(next);
      return true;
    }
    case 'toggleZoom':
      if (layout.focusedLeafId) layout.toggleZoom(layout.focusedLeafId);
      return true;
    case 'closePane':
      if (leaves(layout.tree).length < 2 || !layout.focusedLeafId) return false;
      // The pane closes as its close button would, asking first where it would lose something.
      if (!requestPaneClose(layout.focusedLeafId)) layout.closeFocused();
      return true;
    case 'focusPrevious':
    case 'focusNext':
      layout.focusAdjacent(action === 'focusNext' ? 'next' : 'prev');
      return true;
  }
}

export function useShellShortcuts(narrow: boolean, go: Go) {
  const { pathname } = useLocation();
  const where = useRef({ pathname, narrow, go });
  useEffect(() => {
    where.current = { pathname, narrow, go };
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.isComposing) return;
      const action = shellKeyAction(event, {
        pathname: where.current.pathname,
        narrow: where.current.narrow,
        browserMode: runMode.browserMode,
        desktop: runMode.desktop,
        mac: isMac(),
      });
      if (!action || !performShellAction(action, where.current.go)) return;
      event.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
}
