// Boxes where the page paints them. Inside an element scaled with CSS `zoom`, the desktop window's
// web engine reports boxes divided by that zoom, while it paints and hit-tests them scaled; other
// engines report them as painted. Code that places things beside an element reads these instead.

let dividesByZoom: boolean | null = null;

/** Whether this engine reports boxes inside a zoomed element divided by the zoom (probed once). */
function engineDividesByZoom(document: Document): boolean {
  if (dividesByZoom !== null) return dividesByZoom;
  const zoomed = document.createElement('div');
  zoomed.style.cssText = 'position:fixed;left:0;top:0;visibility:hidden;zoom:2';
  const inner = document.createElement('div');
  inner.style.cssText = 'margin-left:10px;width:10px;height:10px';
  zoomed.appendChild(inner);
  document.body.appendChild(zoomed);
  // Painted 20 px from the left; reported as 10 where the engine divides.
  const left = inner.getBoundingClientRect().left;
  zoomed.remove();
  dividesByZoom = left > 0 && left < 15;
  return dividesByZoom;
}

/** The product of the CSS zoom of the element and of every element around it. */
export function zoomAround(element: Element): number {
  let zoom = 1;
  for (let node: Element | null = element; node; node = node.parentElement) {
    const own = Number.parseFloat(getComputedStyle(node).zoom);
    if (Number.isFinite(own) && own > 0) zoom *= own;
  }
  return zoom;
}

function scaled(box: DOMRect, zoom: number): DOMRect {
  return zoom === 1
    ? box
    : new DOMRect(box.x * zoom, box.y * zoom, box.width * zoom, box.height * zoom);
}

/** What turns a box the engine reports for this element (or one beside it) into the painted box. */
export function paintedScale(element: Element | null): number {
  if (!element || !engineDividesByZoom(element.ownerDocument)) return 1;
  return zoomAround(element);
}

/** The element's box as painted, in viewport pixels. */
export function paintedBox(element: Element): DOMRect {
  return scaled(element.getBoundingClientRect(), paintedScale(element));
}

const rangeScale = (range: Range) => {
  const container = range.commonAncestorContainer;
  return paintedScale(container instanceof Element ? container : container.parentElement);
};

/** The box around a range as painted. */
export function paintedRangeBox(range: Range): DOMRect {
  return scaled(range.getBoundingClientRect(), rangeScale(range));
}

/** The boxes of a range's lines as painted. */
export function paintedRangeLines(range: Range): DOMRect[] {
  const zoom = rangeScale(range);
  return [...range.getClientRects()].map((line) => scaled(line, zoom));
}

/**
 * Makes an element that popups are placed beside report its painted box: the positioning library
 * of menus and tooltips measures it with `getBoundingClientRect` and knows nothing of the zoom.
 */
export function anchorAsPainted(element: Element | null): void {
  if (!element || Object.hasOwn(element, 'getBoundingClientRect')) return;
  element.getBoundingClientRect = function (this: Element) {
    return scaled(Element.prototype.getBoundingClientRect.call(this), paintedScale(this));
  };
}
