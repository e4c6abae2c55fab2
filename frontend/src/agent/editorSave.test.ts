import { describe, expect, it, vi } from 'vitest';
import { saveEditedFile } from './editorSave';

describe('saving in the editor', () => {
  it('writes the file, then records the saved text as a version made by hand', async () => {
    const order: string[] = [];
    const backend = {
      writeWorkspaceFile: vi.fn(() => Promise.resolve(void order.push('write'))),
      recordProvenance: vi.fn(() => {
        order.push('record');
        return Promise.resolve(null);
      }),
    };
    await saveEditedFile('notes/plan.md', '# Plan\n', 'base', backend);
    expect(order).toEqual(['write', 'record']);
    expect(backend.writeWorkspaceFile).toHaveBeenCalledWith('notes/plan.md', '# Plan\n', 'base');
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

  it('records nothing when the write fails', async () => {
    const backend = {
      writeWorkspaceFile: vi.fn(() => Promise.reject(new Error('disk full'))),
      recordProvenance: vi.fn(() => Promise.resolve(null)),
    };
    await expect(saveEditedFile('a.txt', 'x', null, backend)).rejects.toThrow('disk full');
    expect(backend.recordProvenance).not.toHaveBeenCalled();
  });
});
