// @vitest-environment jsdom
import { expect, it, vi } from 'vitest';

const commands = vi.hoisted(() => ({
  terminalEventNames: vi.fn(() => Promise.resolve(['t/data', 't/exit'])),
  terminalOpen: vi.fn(() => Promise.resolve({ started: false })),
  terminalOutputParsed: vi.fn(() => Promise.resolve()),
  terminalWrite: vi.fn(() => Promise.resolve()),
}));
vi.mock('../bridge/commands', () => commands);

const listeners = vi.hoisted(() => new Map<string, (event: { payload: unknown }) => void>());
vi.mock('../bridge/channel', () => ({
  listenEvent: (name: string, handler: (event: { payload: unknown }) => void) => {
    listeners.set(name, handler);
    return () => listeners.delete(name);
  },
}));

// The emulator parses later than it is written to, as xterm does from its own buffer.
const screen = vi.hoisted(() => {
  const parsing: Array<() => void> = [];
  const terminal = {
    cols: 80,
    rows: 24,
    options: {},
    written: [] as string[],
    write(data: string, parsed?: () => void) {
      terminal.written.push(data);
      if (parsed) parsing.push(parsed);
    },
    attachCustomKeyEventHandler: () => undefined,
    onData: () => ({ dispose: () => undefined }),
    dispose: () => undefined,
  };
  return { terminal, parsing };
});
vi.mock('./terminalScreen', () => ({
  createTerminalScreen: () => ({
    container: document.createElement('div'),
    terminal: screen.terminal,
    fit: {},
    search: {},
  }),
  terminalTheme: () => ({}),
}));
vi.mock('./terminalSizing', () => ({
  fitTerminalToContainer: () => ({ refit: () => undefined, dispose: () => undefined }),
}));
vi.mock('./terminalLinks', () => ({ provideTerminalLinks: () => ({ dispose: () => undefined }) }));

const { createTerminal } = await import('./emulator');

it('tells the back end of each delivery once the emulator has parsed it, not before', async () => {
  const hooks = {
    exitedText: 'ended',
    openFind: () => undefined,
    cwd: () => null,
    activateLink: () => undefined,
    resolveLink: () => Promise.resolve(false),
  };
  await createTerminal('t', { kind: 'terminal' }, hooks);
  const deliver = listeners.get('t/data')!;
  deliver({ payload: 'first' });
  deliver({ payload: 'second' });
  deliver({ payload: 7 });
  expect(screen.terminal.written).toEqual(['first', 'second']);
  expect(commands.terminalOutputParsed).not.toHaveBeenCalled();

  screen.parsing.shift()!();
  expect(commands.terminalOutputParsed).toHaveBeenCalledTimes(1);
  expect(commands.terminalOutputParsed).toHaveBeenCalledWith('t');
  screen.parsing.shift()!();
  expect(commands.terminalOutputParsed).toHaveBeenCalledTimes(2);
});
