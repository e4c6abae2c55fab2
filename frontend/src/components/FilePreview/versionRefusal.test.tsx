// A save whose version the back end refuses, through the scripted desktop bridge: the file is
// written, the refusal is said above the editor with a Retry, and the retry records it.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, expect, it, vi } from 'vitest';

interface FakeBridge {
  answers: Record<string, unknown>;
  calls: { command: string; args: Record<string, unknown> }[];
}

// Installed before the bundle computes whether it runs in the desktop.
await vi.hoisted(async () => {
  const fs = await import('node:fs');
  const path = await import('node:path');
  const vm = await import('node:vm');
  const script = path.resolve(process.cwd(), '../tests/fakes/scripted-desktop-bridge.js');
  vm.runInThisContext(fs.readFileSync(script, 'utf8'));
});
const bridge = (window as unknown as { __fakeBridge: FakeBridge }).__fakeBridge;

const { setupI18n } = await import('../../testing/i18n');
const { TooltipProvider } = await import('../Tooltip/Tooltip');
const { FilePreview } = await import('./FilePreview');

// The full editor needs a laid-out page; a text field stands in for its typing.
vi.mock('../CodeEditor/CodeEditor', () => ({
  CodeEditor: (props: { value: string; ariaLabel: string; onChange: (text: string) => void }) => (
    <textarea
      aria-label={props.ariaLabel}
      value={props.value}
      onChange={(event) => props.onChange(event.target.value)}
    />
  ),
}));

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

const READ_ONLY = 'provenance open failed: Read-only file system (os error 30)';
const versionCalls = () => bridge.calls.filter((call) => call.command === 'record_provenance');

it('says why the saved text got no version, and Retry records it once .veyra is writable', async () => {
  bridge.answers.read_artifact = { encoding: 'utf8', data: 'first line\n' };
  bridge.answers.write_workspace_file = null;
  bridge.answers.record_provenance = { error: READ_ONLY };
  render(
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
  const alert = await screen.findByRole('alert', {}, { timeout: 5000 });
  expect(alert.textContent).toContain(
    `Saved, but no version was recorded in History: ${READ_ONLY}`,
  );
  expect(bridge.calls.some((call) => call.command === 'write_workspace_file')).toBe(true);
  expect(versionCalls()).toHaveLength(1);

  bridge.answers.record_provenance = { path: 'notes.txt', version: 1 };
  await act(() => Promise.resolve(fireEvent.click(screen.getByRole('button', { name: 'Retry' }))));
  expect(screen.queryByRole('alert')).toBeNull();
  expect(versionCalls()).toHaveLength(2);
  expect(versionCalls()[1]?.args).toMatchObject({
    path: 'notes.txt',
    content: 'first line\nTyped.',
  });
});
