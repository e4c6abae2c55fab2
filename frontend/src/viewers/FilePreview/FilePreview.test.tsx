import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { FilePreview } from './FilePreview';

const disk = vi.hoisted(() => ({
  writes: [] as { path: string; text: string; root: string | null }[],
}));

vi.mock('../../bridge/runMode', () => ({
  runMode: { desktop: true, browserMode: false, desktopApp: true },
  shellBridge: () => null,
}));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<typeof import('../../bridge/commands')>()),
  readArtifact: () => Promise.resolve({ encoding: 'utf8', data: 'first line\n' }),
  writeWorkspaceFile: (path: string, text: string, root: string | null) => {
    disk.writes.push({ path, text, root });
    return Promise.resolve(null);
  },
  recordProvenance: () => Promise.resolve(null),
}));
vi.mock('../CodeEditor/CodeEditor', () => import('../../testing/textFieldEditor'));

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

it('writes the text typed just before its editor closes', async () => {
  const view = render(
    <TooltipProvider>
      <FilePreview
        data={{
          variant: 'file',
          path: 'notes.txt',
          filename: 'notes.txt',
          artifact: '',
          root: 'base',
        }}
        startEditing
      />
    </TooltipProvider>,
  );
  const field = await screen.findByRole('textbox', { name: /notes\.txt/ });
  act(() => void fireEvent.change(field, { target: { value: 'first line\nTyped.' } }));
  view.unmount();
  expect(disk.writes).toEqual([{ path: 'notes.txt', text: 'first line\nTyped.', root: 'base' }]);
});
