import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeAll, beforeEach, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { useSessionStore } from '../../stores/session';
import { useToastStore } from '../../stores/toasts';
import { SelectionToolbar } from './SelectionToolbar';

const commands = vi.hoisted(() => ({ appendMemory: vi.fn() }));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  appendMemory: commands.appendMemory,
}));
vi.mock('../../bridge/runMode', async (original) => {
  const real = await original<typeof import('../../bridge/runMode')>();
  return { ...real, runMode: { ...real.runMode, desktop: true, desktopApp: true } };
});

beforeAll(() => {
  setupI18n('en');
  // The page lays nothing out here; the toolbar only needs a place to stand.
  Range.prototype.getBoundingClientRect = () => new DOMRect(10, 100, 80, 16);
});
beforeEach(() => {
  commands.appendMemory.mockReset();
  useToastStore.setState({ toasts: [] });
  useSessionStore.setState({
    projects: [{ id: 'p1', name: 'Decay', path: '/home/ada/research/decay' }],
  } as never);
});
afterEach(cleanup);

function Answer({ folder }: { folder: string | null }) {
  const [scope, setScope] = useState<HTMLElement | null>(null);
  return (
    <div ref={setScope}>
      <div data-agent-message>
        <p>The half-life is 8 h.</p>
      </div>
      <SelectionToolbar scope={scope} folder={folder} />
    </div>
  );
}

/** Selects the answer's text as a pointer would and waits for the toolbar. */
async function selectAnswer(folder: string | null) {
  const { container } = render(<Answer folder={folder} />);
  const paragraph = container.querySelector('p')!;
  const range = document.createRange();
  range.selectNodeContents(paragraph);
  document.getSelection()!.removeAllRanges();
  document.getSelection()!.addRange(range);
  fireEvent.pointerUp(paragraph);
  await act(() => new Promise((resolve) => setTimeout(resolve, 5)));
  return screen.getByRole('button', { name: 'Save to memory' });
}

it.each([
  [
    'the project of the conversation folder',
    '/home/ada/research/decay',
    ['project', '/home/ada/research/decay', 'The half-life is 8 h.'],
    "Saved to Decay's memory",
  ],
  [
    'the global memory elsewhere',
    '/tmp/scratch',
    ['global', null, 'The half-life is 8 h.'],
    'Saved to global memory',
  ],
])('saves the selected text to %s', async (_, folder, call, message) => {
  commands.appendMemory.mockResolvedValue(undefined);
  const button = await selectAnswer(folder);
  fireEvent.click(button);
  await act(() => Promise.resolve());
  expect(commands.appendMemory).toHaveBeenCalledWith(...call);
  expect(useToastStore.getState().toasts.map((toast) => [toast.tone, toast.message])).toEqual([
    ['success', message],
  ]);
  expect(document.getSelection()!.toString()).toBe('');
});

it('shows a refused write as an error toast', async () => {
  commands.appendMemory.mockRejectedValue(new Error('memory file is read-only'));
  const button = await selectAnswer('/home/ada/research/decay');
  fireEvent.click(button);
  await act(() => Promise.resolve());
  expect(useToastStore.getState().toasts.map((toast) => [toast.tone, toast.message])).toEqual([
    ['error', 'memory file is read-only'],
  ]);
});
