import { describe, expect, it, vi } from 'vitest';
import type { FolderAgentTrust } from './folderTrust';
import { createFolderTrustGate, folderTrustAnswer, type FolderTrustDeps } from './folderTrust';

function answer(overrides: Partial<FolderAgentTrust> = {}): FolderAgentTrust {
  return folderTrustAnswer({
    trusted: false,
    programs: ['MCP server "db": npx db'],
    fingerprint: 'sha256:one',
    ...overrides,
  });
}

function deps(overrides: Partial<FolderTrustDeps> = {}): FolderTrustDeps {
  return {
    check: vi.fn(() => Promise.resolve(answer())),
    ask: vi.fn(() => Promise.resolve(true)),
    trust: vi.fn(() => Promise.resolve(null)),
    showError: vi.fn(),
    withheld: vi.fn(() => Promise.resolve(false)),
    ...overrides,
  };
}

describe('the folder trust gate', () => {
  it('asks once for all who wait on a folder, and trusts what the user was shown', async () => {
    const yes = deps();
    const gate = createFolderTrustGate(yes);
    expect(await Promise.all([gate.admit('/theirs'), gate.admit('/theirs')])).toEqual([true, true]);
    expect(yes.ask).toHaveBeenCalledTimes(1);
    expect(yes.ask).toHaveBeenCalledWith('/theirs', answer());
    expect(yes.trust).toHaveBeenCalledWith('/theirs', 'sha256:one');
  });

  it('keeps a "no" until the configuration changes, then asks again', async () => {
    let fingerprint = 'sha256:one';
    const no = deps({
      check: vi.fn(() => Promise.resolve(answer({ fingerprint }))),
      ask: vi.fn(() => Promise.resolve(false)),
    });
    const gate = createFolderTrustGate(no);
    expect(await gate.admit('/theirs')).toBe(false);
    expect(await gate.admit('/theirs')).toBe(false);
    expect(no.ask).toHaveBeenCalledTimes(1);
    fingerprint = 'sha256:two';
    expect(await gate.admit('/theirs')).toBe(false);
    expect(no.ask).toHaveBeenCalledTimes(2);
    expect(no.trust).not.toHaveBeenCalled();
  });

  it('asks nothing about a trusted folder and one question at a time about others', async () => {
    let answerFirst: (yes: boolean) => void = () => {};
    const ask = vi.fn(
      (folder: string) =>
        new Promise<boolean>((resolve) => {
          if (folder === '/a') answerFirst = resolve;
          else resolve(true);
        }),
    );
    const gate = createFolderTrustGate(
      deps({
        check: vi.fn((folder: string) => Promise.resolve(answer({ trusted: folder === '/mine' }))),
        ask,
      }),
    );
    expect(await gate.admit('/mine')).toBe(true);
    const first = gate.admit('/a');
    const second = gate.admit('/b');
    await vi.waitFor(() => expect(ask).toHaveBeenCalledTimes(1));
    answerFirst(false);
    expect(await first).toBe(false);
    expect(await second).toBe(true);
    expect(ask.mock.calls.map(([folder]) => folder)).toEqual(['/a', '/b']);
  });

  it('admits nothing when the check or the trust fails, and says why', async () => {
    for (const failing of [
      deps({ check: vi.fn(() => Promise.reject(new Error('gone'))) }),
      deps({ trust: vi.fn(() => Promise.reject(new Error('changed since'))) }),
    ]) {
      expect(await createFolderTrustGate(failing).admit('/theirs')).toBe(false);
      expect(failing.showError).toHaveBeenCalledTimes(1);
    }
  });

  it('lets a server that withholds every folder load an untrusted one, asking meanwhile', async () => {
    const cases = [
      { withheld: true, yes: false, admitted: true },
      { withheld: false, yes: false, admitted: false },
      { withheld: false, yes: true, admitted: true },
    ];
    for (const { withheld, yes, admitted } of cases) {
      let answerQuestion: (yes: boolean) => void = () => {};
      const gated = deps({
        withheld: vi.fn(() => Promise.resolve(withheld)),
        ask: vi.fn(() => new Promise<boolean>((resolve) => (answerQuestion = resolve))),
      });
      const decision = createFolderTrustGate(gated).admitLoaded('/theirs');
      await vi.waitFor(() => expect(gated.ask).toHaveBeenCalledTimes(1));
      if (withheld) expect(await decision).toBe(true);
      answerQuestion(yes);
      expect(await decision).toBe(admitted);
      expect(gated.trust).toHaveBeenCalledTimes(yes ? 1 : 0);
    }
  });
});
