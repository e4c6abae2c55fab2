import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { finishedBeforeNextCase } from '../../testing/inFlight';

const twoPanes = JSON.stringify({
  groups: [
    {
      id: 'g1',
      name: '',
      tree: {
        kind: 'split',
        id: 'p3',
        dir: 'row',
        children: [
          { kind: 'leaf', id: 'p1', sessionId: null },
          { kind: 'leaf', id: 'p2', sessionId: null, content: { kind: 'terminal', name: 'build' } },
        ],
        sizes: [0.5, 0.5],
      },
      focusedLeafId: 'p2',
      zoomedLeafId: null,
    },
  ],
  activeGroupId: 'g1',
});

// Each test loads the modules afresh, since the run mode is fixed when they load; that is slow.
function mount() {
  return finishedBeforeNextCase(mountScreenView());
}

async function mountScreenView() {
  vi.resetModules();
  const [{ ScreenView }, { TooltipProvider }, { setupI18n }, { MemoryRouter }] = await Promise.all([
    import('./ScreenView'),
    import('../../ui/Tooltip/Tooltip'),
    import('../../testing/i18n'),
    import('react-router'),
  ]);
  setupI18n('en');
  render(
    <MemoryRouter initialEntries={['/live']}>
      <TooltipProvider>
        <ScreenView />
      </TooltipProvider>
    </MemoryRouter>,
  );
}

beforeEach(() => localStorage.setItem('ruvo.layout.v2', twoPanes));
afterEach(() => {
  cleanup();
  localStorage.clear();
  delete window.__VY_WEB__;
});

it('draws the stored panes, and closing one leaves the other filling the screen', async () => {
  await mount();
  expect(screen.getAllByRole('region').map((pane) => pane.getAttribute('aria-label'))).toEqual([
    'New conversation',
    'build',
  ]);
  expect(screen.getByRole('tab', { name: 'build' }).getAttribute('aria-selected')).toBe('true');
  fireEvent.click(screen.getAllByRole('button', { name: 'Close pane' })[0]!);
  expect(screen.getAllByRole('region')).toHaveLength(1);
  expect(screen.queryByRole('separator')).toBeNull();
});

it('in browser mode shows only the focused pane and offers no splitting', async () => {
  window.__VY_WEB__ = true;
  await mount();
  expect(screen.getAllByRole('region').map((pane) => pane.getAttribute('aria-label'))).toEqual([
    'build',
  ]);
  expect(screen.queryByRole('button', { name: 'Split right' })).toBeNull();
});
