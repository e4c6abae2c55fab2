import { describe, expect, it, vi } from 'vitest';
import { editorSaveSteps } from './editorSave';

describe('saving in the editor', () => {
  it('writes the file in its root, and records the saved text as a version made by hand', async () => {
    const backend = {
      writeWorkspaceFile: vi.fn(() => Promise.resolve()),
      recordProvenance: vi.fn(() => Promise.resolve(null)),
    };
    const steps = editorSaveSteps('notes/plan.md', 'base', backend);
    await steps.write('# Plan\n');
    expect(backend.writeWorkspaceFile).toHaveBeenCalledWith('notes/plan.md', '# Plan\n', 'base');
    expect(backend.recordProvenance).not.toHaveBeenCalled();
    await expect(steps.record('# Plan\n')).resolves.toBeNull();
    expect(backend.recordProvenance).toHaveBeenCalledWith({
      path: 'notes/plan.md',
      tool: 'manual-edit',
      content: '# Plan\n',
      diff: null,
      log: 'manual-edit',
      sessionId: null,
      model: null,
      root: 'base',
    });
  });

  it('answers why a version was refused', async () => {
    const backend = {
      writeWorkspaceFile: vi.fn(() => Promise.resolve()),
      recordProvenance: vi.fn(() => Promise.resolve('provenance write failed: disk full')),
    };
    await expect(editorSaveSteps('a.txt', null, backend).record('x')).resolves.toBe(
      'provenance write failed: disk full',
    );
  });
});
