// Where each previewed file was scrolled to, for the life of the page.
const positions = new Map<string, number>();

export const scrollKey = (path: string, history: boolean) =>
  `${history ? 'history:' : 'file:'}${path}`;
export const rememberScroll = (key: string, top: number) => void positions.set(key, top);
export const rememberedScroll = (key: string) => positions.get(key);

/** Can this element still scroll vertically in the wheel's direction? */
function canScroll(element: HTMLElement, deltaY: number): boolean {
  const style = getComputedStyle(element);
  if (!/(auto|scroll)/.test(style.overflowY)) return false;
  if (deltaY < 0) return element.scrollTop > 0;
  return element.scrollTop + element.clientHeight < element.scrollHeight - 1;
}

/** A vertical wheel over a sideways-scrolling child scrolls the body instead. */
export function wheelOverSidewaysChild(body: HTMLElement, event: WheelEvent): boolean {
  if (Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return false;
  const target = event.target as HTMLElement | null;
  const sideways = target?.closest<HTMLElement>('[data-hscroll]');
  if (!sideways || !body.contains(sideways)) return false;
  for (let element = target; element && element !== body; element = element.parentElement)
    if (canScroll(element, event.deltaY)) return false;
  body.scrollTop += event.deltaY;
  return true;
}
