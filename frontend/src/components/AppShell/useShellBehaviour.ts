// The shell's quiet duties: links open outside, the drawer closes on navigation, the web view's
// own context menu stays away, hover marks follow the pointer, and the window's full-screen state
// is known.
import { useEffect, useRef } from 'react';
import { useLocation } from 'react-router';
import { openExternal } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { isWindowFullscreen } from '../../bridge/shell';
import { isMac } from '../../bridge/keyboard';
import { usePreferencesStore } from '../../stores/preferences';

export const sidebarShortcut = () => (isMac() ? '⌘B' : 'Ctrl+B');

/** Navigations carrying this state keep the narrow layout's drawer open. */
export const KEEP_DRAWER = { keepDrawer: true };

const HOVER_CHECK_MS = 250;

function hoverTracking(): () => void {
  let marked: Element | null = null;
  let x = -1;
  let y = -1;
  const mark = (next: Element | null) => {
    if (next === marked) return;
    marked?.removeAttribute('data-hovered');
    marked = next;
    marked?.setAttribute('data-hovered', '');
  };
  const update = () => {
    const under = x < 0 ? null : document.elementFromPoint(x, y);
    mark(under?.closest('[data-hover-host]') ?? null);
  };
  const onPointer = (event: PointerEvent) => {
    x = event.clientX;
    y = event.clientY;
    update();
  };
  const clear = () => {
    x = -1;
    mark(null);
  };
  const onMouseOut = (event: MouseEvent) => {
    if (!event.relatedTarget) clear();
  };
  const timer = setInterval(() => {
    if (marked) update();
  }, HOVER_CHECK_MS);
  const onScroll = () => {
    if (marked) update();
  };
  window.addEventListener('pointermove', onPointer, true);
  window.addEventListener('pointerdown', onPointer, true);
  window.addEventListener('scroll', onScroll, true);
  window.addEventListener('wheel', onScroll, { capture: true, passive: true });
  window.addEventListener('mouseout', onMouseOut);
  window.addEventListener('blur', clear);
  document.addEventListener('mouseleave', clear);
  document.addEventListener('pointerleave', clear);
  return () => {
    clearInterval(timer);
    mark(null);
    window.removeEventListener('pointermove', onPointer, true);
    window.removeEventListener('pointerdown', onPointer, true);
    window.removeEventListener('scroll', onScroll, true);
    window.removeEventListener('wheel', onScroll, true);
    window.removeEventListener('mouseout', onMouseOut);
    window.removeEventListener('blur', clear);
    document.removeEventListener('mouseleave', clear);
    document.removeEventListener('pointerleave', clear);
  };
}

/** Keeps `isFullscreen` true to the window: read once and again after every resize. */
export function fullscreenTracking(): () => void {
  let reads = 0;
  const read = () => {
    const call = ++reads;
    void isWindowFullscreen().then((fullscreen) => {
      if (call === reads) usePreferencesStore.getState().setIsFullscreen(fullscreen === true);
    });
  };
  read();
  window.addEventListener('resize', read);
  return () => {
    reads++;
    window.removeEventListener('resize', read);
  };
}

function onLinkClick(event: MouseEvent) {
  if (event.defaultPrevented) return;
  const link = (event.target as Element | null)?.closest?.('a[href]');
  const href = link?.getAttribute('href') ?? '';
  if (!/^https?:\/\//i.test(href)) return;
  event.preventDefault();
  openExternal(href);
}

function editable(target: Element): boolean {
  return !!target.closest('input, textarea, [contenteditable="true"]');
}

function onContextMenu(event: MouseEvent) {
  if (event.defaultPrevented) return;
  const target = event.target as Element | null;
  if (!target || editable(target)) return;
  const native = target.closest('[data-native-menu]');
  const selection = window.getSelection();
  if (
    native &&
    selection &&
    !selection.isCollapsed &&
    selection.anchorNode &&
    native.contains(selection.anchorNode) &&
    selection.focusNode &&
    native.contains(selection.focusNode)
  )
    return;
  event.preventDefault();
}

export function useShellBehaviour(narrow: boolean) {
  const location = useLocation();
  const first = useRef(true);

  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const state = location.state as { keepDrawer?: boolean } | null;
    if (narrow && !state?.keepDrawer) usePreferencesStore.getState().setSidebarCollapsed(true);
    // Only a change of place closes the drawer, not a change of width.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [location.key]);

  useEffect(() => {
    document.addEventListener('click', onLinkClick);
    const stopTracking = hoverTracking();
    const stopFullscreen = runMode.desktopApp ? fullscreenTracking() : () => {};
    if (runMode.desktopApp) document.addEventListener('contextmenu', onContextMenu);
    return () => {
      document.removeEventListener('click', onLinkClick);
      document.removeEventListener('contextmenu', onContextMenu);
      stopTracking();
      stopFullscreen();
    };
  }, []);
}
