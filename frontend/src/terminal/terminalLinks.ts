// Links in a terminal's output: found in each line's text, kept where the pane says they resolve.
import type { IDisposable, ILink, Terminal } from '@xterm/xterm';
import { findLinks, lineText, type LinkRange } from './links';

export interface LinkHooks {
  /** The pane's working folder now, looked up at each use. */
  cwd(): string | null;
  /** A link was activated in the output. */
  activateLink(link: LinkRange, event: MouseEvent, cwd: string | null): void;
  /** Whether a text from a line resolves to a link, and how it is shown. */
  resolveLink(link: LinkRange, cwd: string | null): Promise<boolean>;
}

export function provideTerminalLinks(terminal: Terminal, hooks: LinkHooks): IDisposable {
  return terminal.registerLinkProvider({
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
  });
}
