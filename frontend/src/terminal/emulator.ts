// Builds one terminal: the emulator in a container of its own, wired to the back end's shell.
// Loaded on first use, so the emulator's code stays out of pages without terminals.
import { isMac } from '../bridge/keyboard';
import { FitAddon } from '@xterm/addon-fit';
import { SearchAddon, type ISearchOptions } from '@xterm/addon-search';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { WebglAddon } from '@xterm/addon-webgl';
import { Terminal, type IDisposable, type ILink } from '@xterm/xterm';
import '@xterm/xterm/css/xterm.css';
import {
  terminalEventNames,
  terminalOpen,
  terminalResize,
  terminalWrite,
} from '../bridge/commands';
import { listenEvent } from '../bridge/channel';
import { drawsOnGpu } from './gpuDrawing';
import { findLinks, lineText, type LinkRange } from './links';
import { markTerminalUsed, putTerminal, type TerminalEntry } from './registry';
import { shellStarted, terminalStartup } from './startup';
import type { PaneContent } from '../core/layoutTree';

type TerminalContent = Extract<PaneContent, { kind: 'terminal' }>;

const FONT_FAMILY =
  "'JetBrains Mono', 'SF Mono', 'Menlo', 'Monaco', 'Cascadia Mono', 'Consolas', " +
  "'DejaVu Sans Mono', 'Symbols Nerd Font Mono', 'MesloLGS Nerd Font', monospace";

export const SEARCH_DECORATIONS = {
  matchBackground: '#5c4a00',
  matchBorder: '#5c4a00',
  matchOverviewRuler: '#ffcc00',
  activeMatchBackground: '#c4580e',
  activeMatchBorder: '#ffcf6b',
  activeMatchColorOverviewRuler: '#ff9900',
};

function themeColour(name: string, fallback: string): string {
  const value = getComputedStyle(document.documentElement).getPropertyValue(name).trim();
  return value || fallback;
}

export function terminalTheme() {
  return {
    background: themeColour('--surface', '#ffffff'),
    foreground: themeColour('--text', '#2a2723'),
    cursor: themeColour('--accent', '#c15f3c'),
    selectionBackground: themeColour('--surface-2', '#f2efe7'),
  };
}

export interface LiveTerminal extends TerminalEntry {
  terminal: Terminal;
  search: SearchAddon;
  searchOptions: (options: Omit<ISearchOptions, 'decorations'>) => ISearchOptions;
  /** Types into the shell as the user would; marks the terminal used. */
  type(text: string): void;
}

export interface TerminalHooks {
  /** Written when the shell ends, in the interface language. */
  exitedText: string;
  /** The pane's working folder now, looked up at each use. */
  cwd(): string | null;
  /** Ctrl/Cmd+F. */
  openFind(): void;
  /** A link was activated in the output. */
  activateLink(link: LinkRange, event: MouseEvent, cwd: string | null): void;
  /** Whether a text from a line resolves to a link, and how it is shown. */
  resolveLink(link: LinkRange, cwd: string | null): Promise<boolean>;
}

export async function createTerminal(
  id: string,
  content: TerminalContent,
  hooks: TerminalHooks,
): Promise<LiveTerminal> {
  const container = document.createElement('div');
  container.className = 'terminal-pane__screen';
  const terminal = new Terminal({
    allowProposedApi: true,
    cursorBlink: true,
    cursorStyle: 'block',
    cursorInactiveStyle: 'outline',
    fontSize: 12.5,
    fontFamily: FONT_FAMILY,
    fontWeight: '300',
    fontWeightBold: '500',
    scrollback: 5000,
    scrollSensitivity: 1.15,
    fastScrollSensitivity: 5,
    minimumContrastRatio: 4.5,
    drawBoldTextInBrightColors: true,
    macOptionIsMeta: false,
    macOptionClickForcesSelection: true,
    theme: terminalTheme(),
  });
  const fit = new FitAddon();
  const search = new SearchAddon();
  terminal.loadAddon(fit);
  terminal.loadAddon(search);
  terminal.loadAddon(new Unicode11Addon());
  terminal.unicode.activeVersion = '11';
  terminal.open(container);
  if (drawsOnGpu()) {
    try {
      const gpu = new WebglAddon();
      gpu.onContextLoss(() => gpu.dispose());
      terminal.loadAddon(gpu);
    } catch {
      // No context after all: the DOM renderer draws.
    }
  }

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

  disposables.push(
    terminal.registerLinkProvider({
      provideLinks(lineNumber, callback) {
        const line = terminal.buffer.active.getLine(lineNumber - 1);
        if (!line) return callback(undefined);
        const cells = [];
        for (let x = 0; x < line.length; x += 1) {
          const cell = line.getCell(x);
          cells.push({ chars: cell?.getChars() ?? '', width: cell?.getWidth() ?? 1 });
        }
        const { text, columns } = lineText(cells);
        const cwd = hooks.cwd();
        const found = findLinks(text);
        if (found.length === 0) return callback(undefined);
        void Promise.all(found.map((link) => hooks.resolveLink(link, cwd))).then((resolved) => {
          const links: ILink[] = found
            .filter((_, index) => resolved[index])
            .map((link) => ({
              text: link.text,
              range: {
                start: { x: (columns[link.start] ?? 0) + 1, y: lineNumber },
                end: { x: (columns[link.end - 1] ?? 0) + 1, y: lineNumber },
              },
              decorations: { pointerCursor: true, underline: true },
              activate: (event) => hooks.activateLink(link, event, hooks.cwd()),
            }));
          callback(links.length ? links : undefined);
        });
      },
    }),
  );

  // Listening before the shell starts: its first prompt comes at once and would be lost.
  let stopData = () => {};
  let stopExit = () => {};
  let answer: unknown;
  try {
    const [dataEvent, exitEvent] = await terminalEventNames(id);
    stopData = listenEvent<string>(dataEvent, (event) => {
      if (typeof event.payload === 'string') terminal.write(event.payload);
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

  let frame = 0;
  let size = { cols: terminal.cols, rows: terminal.rows };
  const refit = () => {
    if (!container.isConnected || !container.clientWidth || !container.clientHeight) return;
    fit.fit();
    if (terminal.cols === size.cols && terminal.rows === size.rows) return;
    size = { cols: terminal.cols, rows: terminal.rows };
    void terminalResize(id, size.cols, size.rows).catch(() => undefined);
  };
  const observer = new ResizeObserver(() => {
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      refit();
    });
  });
  observer.observe(container);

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
    fit: refit,
    dispose: () => {
      if (disposed) return;
      disposed = true;
      stopData();
      stopExit();
      for (const disposable of disposables) disposable.dispose();
      observer.disconnect();
      themeWatch.disconnect();
      if (frame) cancelAnimationFrame(frame);
      terminal.dispose();
    },
  };
  putTerminal(id, entry);
  return entry;
}
