import { usePreferencesStore } from '../../stores/preferences';
import { clamp } from '../../core/clamp';

const MIN = 184;
const MAX = 340;
const COLLAPSE_BELOW = 140;

/** The right edge of the sidebar: drag to resize, or far to the left to fold it away. */
export function SidebarResizer({ settingsRoute }: { settingsRoute: boolean }) {
  const onPointerDown = (event: React.PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const preferences = usePreferencesStore.getState;
    let width = preferences().sidebarWidth;
    const sidebar = event.currentTarget.parentElement;
    const left = sidebar?.getBoundingClientRect().left ?? 0;
    const move = (moved: PointerEvent) => {
      const x = moved.clientX - left;
      const collapse = x < COLLAPSE_BELOW && !settingsRoute;
      if (collapse !== preferences().sidebarCollapsed) preferences().setSidebarCollapsed(collapse);
      if (collapse) return;
      width = Math.round(clamp(x, MIN, MAX));
      if (sidebar) {
        sidebar.style.width = `${width}px`;
        (sidebar.firstElementChild as HTMLElement | null)?.style.setProperty('width', `${width}px`);
      }
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      document.body.style.removeProperty('cursor');
      preferences().setSidebarWidth(width);
    };
    document.body.style.cursor = 'col-resize';
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };
  return <div className="sidebar__resizer" onPointerDown={onPointerDown} aria-hidden />;
}
