// The pointer gesture that drags a conversation or a pane onto a pane edge, a screen tab or an
// empty screen, and the drop that follows.
import { edgeAt } from '../core/layoutTree';
import { dropAction, type DropAt, type DropSource } from '../core/paneDrop';
import { useLayoutStore } from '../stores/layout';
import { usePaneDragStore } from '../stores/paneDrag';

const DRAG_THRESHOLD = 5;
const TAB_HOVER_MS = 400;
const CLICK_SWALLOW_MS = 400;

function hitTest(x: number, y: number): DropAt | null {
  const element = document.elementFromPoint(x, y);
  const pane = element?.closest<HTMLElement>('[data-leaf-id]');
  if (pane?.dataset.leafId) {
    return { leafId: pane.dataset.leafId, edge: edgeAt(pane.getBoundingClientRect(), x, y) };
  }
  const tab = element?.closest<HTMLElement>('[data-group-tab]');
  if (tab?.dataset.groupTab) return { groupTab: tab.dataset.groupTab };
  if (element?.closest('[data-empty-group]')) return { empty: true };
  return null;
}

function applyDrop(source: DropSource, target: DropAt | null) {
  const layout = useLayoutStore.getState();
  const action = dropAction(source, target, layout.tree);
  if (!action) return;
  if (action.kind === 'dockSession')
    layout.dockSession(action.targetId, action.edge, action.sessionId);
  else if (action.kind === 'moveLeaf') layout.moveLeaf(action.leafId, action.targetId, action.edge);
  else layout.moveLeafToActiveGroup(action.leafId, action.targetId, action.edge);
}

/** The release after a drop must not also click what lies under the pointer. */
function swallowNextClick() {
  const swallow = (event: MouseEvent) => {
    event.stopPropagation();
    event.preventDefault();
  };
  window.addEventListener('click', swallow, { capture: true, once: true });
  setTimeout(
    () => window.removeEventListener('click', swallow, { capture: true }),
    CLICK_SWALLOW_MS,
  );
}

export function startPaneDrag(
  event: { button: number; clientX: number; clientY: number },
  source: DropSource,
  title: string,
) {
  if (event.button !== 0) return;
  const drag = usePaneDragStore.getState();
  const startX = event.clientX;
  const startY = event.clientY;
  const body = document.body.style;
  const previousSelect = body.userSelect;
  body.userSelect = 'none';
  let started = false;
  let hoveredTab: string | null = null;
  let tabTimer: ReturnType<typeof setTimeout> | undefined;

  const hoverTab = (groupId: string | null) => {
    if (groupId === hoveredTab) return;
    hoveredTab = groupId;
    clearTimeout(tabTimer);
    if (groupId && groupId !== useLayoutStore.getState().activeGroupId) {
      tabTimer = setTimeout(() => useLayoutStore.getState().setActiveGroup(groupId), TAB_HOVER_MS);
    }
  };

  const move = (moveEvent: PointerEvent) => {
    const { clientX: x, clientY: y } = moveEvent;
    if (!started) {
      if (Math.hypot(x - startX, y - startY) < DRAG_THRESHOLD) return;
      started = true;
      document.documentElement.classList.add('pane-dragging');
      drag.begin({ source, title, x, y, target: null });
    }
    window.getSelection()?.removeAllRanges();
    const target = hitTest(x, y);
    hoverTab(target && 'groupTab' in target ? target.groupTab : null);
    usePaneDragStore.getState().update({ x, y, target });
  };

  const finish = (drop: boolean) => {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', release);
    window.removeEventListener('pointercancel', cancel);
    window.removeEventListener('blur', cancel);
    clearTimeout(tabTimer);
    body.userSelect = previousSelect;
    document.documentElement.classList.remove('pane-dragging');
    const active = usePaneDragStore.getState().active;
    usePaneDragStore.getState().clear();
    if (drop && started && active) {
      applyDrop(source, active.target);
      swallowNextClick();
    }
  };
  const release = () => finish(true);
  const cancel = () => finish(false);

  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', release);
  window.addEventListener('pointercancel', cancel);
  window.addEventListener('blur', cancel);
}
