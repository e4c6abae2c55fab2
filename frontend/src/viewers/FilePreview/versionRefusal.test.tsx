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
const { TooltipProvider } = await import('../../ui/Tooltip/Tooltip');
const { FilePreview } = await import('./FilePreview');

vi.mock('../CodeEditor/CodeEditor', () => import('../../testing/textFieldEditor'));

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

const READ_ONLY = 'provenance open failed: Read-only file system (os error 30)';
const versionCalls = () => bridge.calls.filter((call) => call.command === 'record_provenance');

// By hand the text is saved with the Save button; with autosave a pause in typing saves it.
it.each([
  ['a save by hand', false],
  ['an autosave', true],
])(
  '%s: says why the text got no version, and Retry records it once .veyra is writable',
  async (_, autosave) => {
    bridge.calls.length = 0;
    bridge.answers.read_artifact = { encoding: 'utf8', data: 'first line\n' };
    bridge.answers.write_workspace_file = null;
    bridge.answers.record_provenance = { error: READ_ONLY };
    const file = {
      variant: 'file',
      path: 'notes.txt',
      filename: 'notes.txt',
      artifact: '',
      root: 'base',
    } as const;
    render(
      <TooltipProvider>
        <FilePreview data={file} startEditing={autosave} />
      </TooltipProvider>,
    );
    if (!autosave) fireEvent.click(await screen.findByRole('button', { name: 'Edit' }));
    const field = await screen.findByRole('textbox', { name: /notes\.txt/ });
    act(() => void fireEvent.change(field, { target: { value: 'first line\nTyped.' } }));
    if (!autosave) fireEvent.click(screen.getByRole('button', { name: /^Save/ }));
    const alert = await screen.findByRole('alert', {}, { timeout: 5000 });
    expect(alert.textContent).toContain(
      `Saved, but no version was recorded in History: ${READ_ONLY}`,
    );
    expect(bridge.calls.some((call) => call.command === 'write_workspace_file')).toBe(true);
    expect(versionCalls()).toHaveLength(1);

    bridge.answers.record_provenance = { path: 'notes.txt', version: 1 };
    await act(() =>
      Promise.resolve(fireEvent.click(screen.getByRole('button', { name: 'Retry' }))),
    );
    expect(screen.queryByRole('alert')).toBeNull();
    expect(versionCalls()).toHaveLength(2);
    expect(versionCalls()[1]?.args).toMatchObject({
      path: 'notes.txt',
      content: 'first line\nTyped.',
    });
  },
);
