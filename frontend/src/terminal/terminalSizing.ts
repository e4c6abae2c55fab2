// Keeps a terminal as large as its container, and the shell told of each new size.
import type { FitAddon } from '@xterm/addon-fit';
import type { Terminal } from '@xterm/xterm';
import { terminalResize } from '../bridge/commands';

export function fitTerminalToContainer(
  id: string,
  container: HTMLElement,
  terminal: Terminal,
  fit: FitAddon,
) {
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
  return {
    refit,
    dispose: () => {
      observer.disconnect();
      if (frame) cancelAnimationFrame(frame);
    },
  };
}
