// The marks of a find bar's hits, drawn in an overlay inside the scrolling element searched.
import { paintedBox, paintedRangeBox, paintedRangeLines } from '../../ui/paintedBox/paintedBox';

const OVERLAY_ATTRIBUTE = 'data-vyd-find-overlay';

const skipped = (node: Node | null) =>
  node instanceof Element && node.closest('[data-find-skip]') !== null;

/** A change to the searched text, not to the bar or its marks. */
export function changesText(record: MutationRecord): boolean {
  const target = record.target instanceof Element ? record.target : record.target.parentElement;
  if (skipped(target)) return false;
  const nodes = [...record.addedNodes, ...record.removedNodes];
  return record.type !== 'childList' || !nodes.every(skipped);
}

function overlayOf(scope: HTMLElement): HTMLElement {
  let overlay = scope.querySelector<HTMLElement>(`:scope > [${OVERLAY_ATTRIBUTE}]`);
  if (!overlay) {
    overlay = scope.ownerDocument.createElement('div');
    overlay.setAttribute(OVERLAY_ATTRIBUTE, '');
    overlay.setAttribute('data-find-skip', '');
    overlay.setAttribute('aria-hidden', 'true');
    overlay.className = 'vyd-find-overlay';
    if (getComputedStyle(scope).position === 'static') scope.style.position = 'relative';
  }
  if (scope.lastElementChild !== overlay) scope.appendChild(overlay);
  return overlay;
}

export function removeOverlay(scope: HTMLElement) {
  scope.querySelector(`:scope > [${OVERLAY_ATTRIBUTE}]`)?.remove();
}

export function drawHits(scope: HTMLElement, hits: Range[], current: number) {
  const overlay = overlayOf(scope);
  overlay.replaceChildren();
  const box = paintedBox(scope);
  const scale = scope.offsetWidth > 0 ? box.width / scope.offsetWidth : 1;
  const view = box.height;
  hits.forEach((hit, index) => {
    const bounds = paintedRangeBox(hit);
    if (bounds.bottom < box.top - view || bounds.top > box.bottom + view) return;
    for (const rect of paintedRangeLines(hit)) {
      const mark = scope.ownerDocument.createElement('div');
      mark.className = index === current ? 'vyd-find-hit vyd-find-hit-current' : 'vyd-find-hit';
      mark.style.left = `${(rect.left - box.left) / scale + scope.scrollLeft}px`;
      mark.style.top = `${(rect.top - box.top) / scale + scope.scrollTop}px`;
      mark.style.width = `${rect.width / scale}px`;
      mark.style.height = `${rect.height / scale}px`;
      overlay.appendChild(mark);
    }
  });
}
