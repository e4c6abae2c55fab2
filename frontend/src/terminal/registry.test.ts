import { beforeEach, expect, it, vi } from 'vitest';

const commands = vi.hoisted(() => ({
  terminalClose: vi.fn(() => Promise.resolve()),
  terminalEnvPrune: vi.fn(() => Promise.resolve()),
  terminalProbe: vi.fn<() => Promise<unknown>>(() => Promise.resolve(null)),
}));
vi.mock('../bridge/commands', () => commands);

const registry = await import('./registry');

function fakeEntry() {
  const remove = vi.fn();
  const container = { remove } as unknown as HTMLElement;
  return { container, removed: remove, focus: vi.fn(), fit: vi.fn(), dispose: vi.fn() };
}

beforeEach(() => {
  registry.pruneTerminals([]);
  vi.clearAllMocks();
});

it('pruning ends the terminals whose panes are gone, and only those', () => {
  const kept = fakeEntry();
  const gone = fakeEntry();
  registry.putTerminal('p1', kept);
  registry.putTerminal('p2', gone);
  registry.markTerminalUsed('p2');
  registry.pruneTerminals(['p1', 'p3']);
  expect(commands.terminalClose).toHaveBeenCalledTimes(1);
  expect(commands.terminalClose).toHaveBeenCalledWith('p2');
  expect(gone.dispose).toHaveBeenCalled();
  expect(gone.removed).toHaveBeenCalled();
  expect(kept.dispose).not.toHaveBeenCalled();
  expect(registry.liveTerminalIds()).toEqual(['p1']);
  expect(registry.isTerminalUsed('p2')).toBe(false);
  registry.pruneTerminalEnv(['p1']);
  expect(commands.terminalEnvPrune).toHaveBeenCalledWith(['p1']);
});

it('a probe hands each well-formed row to the layout', async () => {
  const record = vi.fn();
  registry.setProbeRecorder(record);
  await registry.probeOnce();
  expect(commands.terminalProbe).not.toHaveBeenCalled();

  registry.putTerminal('p1', fakeEntry());
  commands.terminalProbe.mockResolvedValueOnce({
    p1: { cwd: '/w', agent: { kind: 'claude', sessionId: 's1' } },
    p2: { cwd: '', agent: null },
    p3: { cwd: '/x', agent: { kind: 'vim', sessionId: 's' } },
    p4: 'odd',
  });
  await registry.probeOnce();
  expect(record.mock.calls).toEqual([
    ['p1', { cwd: '/w', agent: { kind: 'claude', sessionId: 's1' } }],
    ['p2', {}],
    ['p3', { cwd: '/x' }],
  ]);
});
