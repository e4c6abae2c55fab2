import { act, cleanup, render } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { finishedBeforeNextCase } from '../../testing/inFlight';

const onePane = (sessionId: string) =>
  JSON.stringify({
    groups: [
      {
        id: 'g1',
        name: '',
        tree: { kind: 'leaf', id: 'p1', sessionId },
        focusedLeafId: 'p1',
        zoomedLeafId: null,
      },
    ],
    activeGroupId: 'g1',
  });

let hidden = false;

function mount(path: string) {
  return finishedBeforeNextCase(importAndMount(path));
}

async function importAndMount(path: string) {
  vi.resetModules();
  const [{ FinishedTracker }, { useSessionStore }, { useInboxStore }] = await Promise.all([
    import('./FinishedTracker'),
    import('../../stores/session'),
    import('../../stores/inbox'),
  ]);
  useSessionStore.setState({
    sessions: [
      { id: 'shown', title: 'Shown' },
      { id: 'away', title: 'Away' },
      { id: 'child', title: 'Child', parentId: 'away' },
    ],
    runningSessions: { shown: true, away: true, child: true },
  });
  render(
    <MemoryRouter initialEntries={[path]}>
      <FinishedTracker narrow={false} />
    </MemoryRouter>,
  );
  const finishAll = () => act(() => useSessionStore.setState({ runningSessions: {} }));
  return { finishAll, finished: () => useInboxStore.getState().finished, useInboxStore };
}

beforeEach(() => {
  hidden = false;
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() =>
    hidden ? 'hidden' : 'visible',
  );
  localStorage.setItem('ruvo.layout.v2', onePane('shown'));
});

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.restoreAllMocks();
});

it('a conversation that finishes in sight stays out of the inbox; one out of sight enters it', async () => {
  const { finishAll, finished } = await mount('/live');
  finishAll();
  // Sub-sessions never count on their own.
  expect(finished()).toEqual(['away']);
});

it('in a hidden page every finished conversation enters, and leaves once the page shows it', async () => {
  hidden = true;
  const { finishAll, finished } = await mount('/live');
  finishAll();
  expect(finished()).toEqual(['shown', 'away']);
  hidden = false;
  void act(() => document.dispatchEvent(new Event('visibilitychange')));
  expect(finished()).toEqual(['away']);
});

it('off the live screen nothing is in sight', async () => {
  const { finishAll, finished } = await mount('/history');
  finishAll();
  expect(finished()).toEqual(['shown', 'away']);
});
