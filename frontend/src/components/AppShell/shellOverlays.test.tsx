import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { LayoutNode } from '../../core/layoutTree';
import { setupI18n } from '../../testing/i18n';
import { usePaneDragStore } from '../../stores/paneDrag';
import { usePreferencesStore } from '../../stores/preferences';
import { DragGhost } from '../DragGhost/DragGhost';
import { shownFolders } from './usePaneStreams';
import { fullscreenTracking } from './useShellBehaviour';

const fullscreen = vi.hoisted(() => ({ answers: [] as boolean[] }));
vi.mock('../../bridge/shell', () => ({
  isWindowFullscreen: () => Promise.resolve(fullscreen.answers.shift() ?? false),
}));

beforeAll(() => void setupI18n('en'));
afterEach(() => {
  cleanup();
  usePaneDragStore.getState().clear();
});

describe('the drag ghost', () => {
  it.each([
    ['a titled session', 'Dose response', 'Dose response'],
    ['a session without a title', '  ', 'New session'],
  ])('follows the pointer with %s', (_name, title, shown) => {
    usePaneDragStore.getState().begin({
      source: { kind: 'session', sessionId: 's1' },
      title,
      x: 100,
      y: 40,
      target: null,
    });
    render(<DragGhost />);
    const ghost = document.querySelector<HTMLElement>('[data-drag-ghost]')!;
    expect(ghost.style.transform).toBe('translate(114px, 52px)');
    expect(screen.getByText(shown)).toBeTruthy();
    act(() => usePaneDragStore.getState().update({ x: 10, y: 10 }));
    expect(ghost.style.transform).toBe('translate(24px, 22px)');
  });
});

describe('the full-screen state', () => {
  it('is read at once and again after each resize of the window', async () => {
    fullscreen.answers = [false, true, false];
    const stop = fullscreenTracking();
    await vi.waitFor(() => expect(fullscreen.answers).toHaveLength(2));
    expect(usePreferencesStore.getState().isFullscreen).toBe(false);
    window.dispatchEvent(new Event('resize'));
    await vi.waitFor(() => expect(usePreferencesStore.getState().isFullscreen).toBe(true));
    stop();
    window.dispatchEvent(new Event('resize'));
    await Promise.resolve();
    expect(fullscreen.answers).toEqual([false]);
  });
});

describe('the folders a Screen shows', () => {
  it('are those of its panes’ sessions, each once', () => {
    const leaf = (id: string, sessionId: string | null) =>
      ({ kind: 'leaf', id, sessionId }) as LayoutNode;
    const tree = {
      kind: 'split',
      id: 'sp',
      dir: 'row',
      sizes: [1, 1, 1, 1],
      children: [leaf('a', 's1'), leaf('b', 's2'), leaf('c', null), leaf('d', 's3')],
    } as unknown as LayoutNode;
    const sessions = [
      { id: 's1', title: '', directory: '/w/a' },
      { id: 's2', title: '', directory: '/w/a' },
      { id: 's3', title: '', directory: '/w/b' },
    ];
    expect(shownFolders(tree, sessions)).toEqual(['/w/a', '/w/b']);
    expect(shownFolders(null, sessions)).toEqual([]);
  });
});
