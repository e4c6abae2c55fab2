// Builds one terminal: the emulator in a container of its own, wired to the back end's shell.
// Loaded on first use, so the emulator's code stays out of pages without terminals.
import { isMac } from '../bridge/keyboard';
import type { ISearchOptions, SearchAddon } from '@xterm/addon-search';
import type { IDisposable, Terminal } from '@xterm/xterm';
import '@xterm/xterm/css/xterm.css';
import {
  terminalEventNames,
  terminalOpen,
  terminalOutputParsed,
  terminalWrite,
} from '../bridge/commands';
import { listenEvent } from '../bridge/channel';
import { markTerminalUsed, putTerminal, type TerminalEntry } from './registry';
import { shellStarted, terminalStartup } from './startup';
import { provideTerminalLinks, type LinkHooks } from './terminalLinks';
import { createTerminalScreen, terminalTheme } from './terminalScreen';
import { fitTerminalToContainer } from './terminalSizing';
import type { PaneContent } from '../core/layoutTree';

type TerminalContent = Extract<PaneContent, { kind: 'terminal' }>;

export const SEARCH_DECORATIONS = {
  matchBackground: '#5c4a00',
  matchBorder: '#5c4a00',
  matchOverviewRuler: '#ffcc00',
  activeMatchBackground: '#c4580e',
  activeMatchBorder: '#ffcf6b',
  activeMatchColorOverviewRuler: '#ff9900',
};

export interface LiveTerminal extends TerminalEntry {
  terminal: Terminal;
  search: SearchAddon;
  searchOptions: (options: Omit<ISearchOptions, 'decorations'>) => ISearchOptions;
  /** Types into the shell as the user would; marks the terminal used. */
  type(text: string): void;
}

export interface TerminalHooks extends LinkHooks {
  /** Written when the shell ends, in the interface language. */
  exitedText: string;
  /** Ctrl/Cmd+F. */
  openFind(): void;
}

export async function createTerminal(
  id: string,
  content: TerminalContent,
  hooks: TerminalHooks,
): Promise<LiveTerminal> {
  const { container, terminal, fit, search } = createTerminalScreen();
  const disposables: IDisposable[] = [];
  let disposed = false;
  const type = (text: string) => {
    markTerminalUsed(id);
    void terminalWrite(id, text).catch(() => undefined);
  };

  terminal.attachCustomKeyEventHandler((event) => {
    if (event.type !== 'keydown') return true;
    const mod = isMac() ? event.metaKey : event.ctrlKey;
    if (mod && !event.shiftKey && event.key.toLowerCase() === 'f') {
      event.preventDefault();
      hooks.openFind();
      return false;
    }
    const jump = isMac()
      ? event.metaKey && event.key.toLowerCase() === 'j'
      : event.ctrlKey && event.shiftKey && event.key.toLowerCase() === 'j';
    return !jump;
  });

  disposables.push(provideTerminalLinks(terminal, hooks));

  // Listening before the shell starts: its first prompt comes at once and would be lost.
  let stopData = () => {};
  let stopExit = () => {};
  let answer: unknown;
  try {
    const [dataEvent, exitEvent] = await terminalEventNames(id);
    // The back end sends more only as the emulator parses what it has, so its buffer stays small.
    const parsed = () => void terminalOutputParsed(id);
    stopData = listenEvent<string>(dataEvent, (event) => {
      if (typeof event.payload === 'string') terminal.write(event.payload, parsed);
    });
    stopExit = listenEvent(exitEvent, () => terminal.write(`\r\n${hooks.exitedText}\r\n`));
    answer = await terminalOpen(id, content.cwd ?? null, terminal.cols, terminal.rows);
  } catch (error) {
    stopData();
    stopExit();
    for (const disposable of disposables) disposable.dispose();
    terminal.dispose();
    throw error;
  }
  disposables.push(terminal.onData(type));

  const sizing = fitTerminalToContainer(id, container, terminal, fit);

  // The colours follow the page's theme.
  const themeWatch = new MutationObserver(() => (terminal.options.theme = terminalTheme()));
  themeWatch.observe(document.documentElement, {
    attributes: true,
    attributeFilter: ['data-theme'],
  });

  const startup = terminalStartup(content, shellStarted(answer));
  if (startup) type(`${startup}\n`);

  const entry: LiveTerminal = {
    container,
    terminal,
    search,
    searchOptions: (options) => ({ ...options, decorations: SEARCH_DECORATIONS }),
    type,
    focus: () => terminal.focus(),
    fit: sizing.refit,
    dispose: () => {
      if (disposed) return;
      disposed = true;
      stopData();
      stopExit();
      for (const disposable of disposables) disposable.dispose();
      sizing.dispose();
      themeWatch.disconnect();
      terminal.dispose();
    },
  };
  putTerminal(id, entry);
  return entry;
}
