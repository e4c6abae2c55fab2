import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { createPreferencesStore } from './preferences';

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

it('reads stored values through the clamp rules and writes back an old theme spelling', () => {
  localStorage.setItem('ruvo.zoom', '2.346');
  localStorage.setItem('ruvo.sidebar.width', '100');
  localStorage.setItem('ruvo.theme.v2', 'warm');
  localStorage.setItem('ruvo.contentFontSize', '11');
  localStorage.setItem('ruvo.sidebar.collapsed', 'true');
  const state = createPreferencesStore().getState();
  expect(state.zoom).toBe(2.35);
  expect(state.sidebarWidth).toBe(184);
  expect(state.theme).toBe('light');
  expect(state.contentFontSize).toBe(15);
  expect(state.sidebarCollapsed).toBe(false);
  expect(localStorage.getItem('ruvo.theme.v2')).toBe('light');
});

it('setters clamp, round and write at once', () => {
  const store = createPreferencesStore();
  const { setSidebarWidth, setInspectorWidth, setContentFontSize, setFirstName, toggleSidebar } =
    store.getState();
  setSidebarWidth(300.6);
  setInspectorWidth(5000);
  setContentFontSize(12.4);
  setFirstName('y'.repeat(50));
  toggleSidebar();
  store.getState().setZoom(2.95);
  store.getState().zoomBy(1);
  store.getState().zoomBy(1);
  expect(localStorage.getItem('ruvo.sidebar.width')).toBe('301');
  expect(localStorage.getItem('ruvo.inspector.width')).toBe('960');
  expect(localStorage.getItem('ruvo.contentFontSize')).toBe('12');
  expect(localStorage.getItem('ruvo.profile.firstName')).toBe('y'.repeat(40));
  expect(localStorage.getItem('ruvo.sidebar.collapsed')).toBe('1');
  expect(localStorage.getItem('ruvo.zoom')).toBe('3');
  expect(store.getState()).toMatchObject({ sidebarWidth: 301, zoom: 3, sidebarCollapsed: true });
  store.getState().setTheme('system');
  store.getState().toggleTheme();
  expect(localStorage.getItem('ruvo.theme.v2')).toBe('light');
});

it('a storage that refuses writes keeps the change for this page', () => {
  const store = createPreferencesStore();
  const refuse = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
    throw new Error('quota');
  });
  try {
    store.getState().setZoom(1.5);
  } finally {
    refuse.mockRestore();
  }
  expect(store.getState().zoom).toBe(1.5);
});
