import { describe, expect, it, vi } from 'vitest';
import { createFolderTrustPrompt, type FolderTrustDeps } from './folderTrust';

function deps(overrides: Partial<FolderTrustDeps> = {}): FolderTrustDeps {
  return {
    check: vi.fn(() => Promise.resolve({ trusted: false, programs: ['MCP server "db": npx db'] })),
    ask: vi.fn(() => Promise.resolve(true)),
    trust: vi.fn(() => Promise.resolve(null)),
    showError: vi.fn(),
    ...overrides,
  };
}

describe('the folder trust question', () => {
  it('names what would run and trusts the folder only on the users yes, once a folder', async () => {
    const yes = deps();
    const prompt = createFolderTrustPrompt(yes);
    await prompt('/theirs');
    await prompt('/theirs');
    expect(yes.ask).toHaveBeenCalledTimes(1);
    expect(yes.ask).toHaveBeenCalledWith(['MCP server "db": npx db']);
    expect(yes.trust).toHaveBeenCalledWith('/theirs');

    const no = deps({ ask: vi.fn(() => Promise.resolve(false)) });
    await createFolderTrustPrompt(no)('/theirs');
    expect(no.trust).not.toHaveBeenCalled();
  });

  it('asks nothing about a trusted folder or one whose configuration starts nothing', async () => {
    for (const answer of [
      { trusted: true, programs: ['plugin "x"'] },
      { trusted: false, programs: [] },
    ]) {
      const quiet = deps({ check: vi.fn(() => Promise.resolve(answer)) });
      await createFolderTrustPrompt(quiet)('/f');
      expect(quiet.ask).not.toHaveBeenCalled();
      expect(quiet.trust).not.toHaveBeenCalled();
    }
  });

  it('reports a failed check or trust instead of leaving it unhandled', async () => {
    const failing = deps({ trust: vi.fn(() => Promise.reject(new Error('disk full'))) });
    await createFolderTrustPrompt(failing)('/theirs');
    expect(failing.showError).toHaveBeenCalledWith('disk full');
  });
});
