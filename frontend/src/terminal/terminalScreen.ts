// The emulator's screen: the terminal in a container of its own, its add-ons, and its colours,
// which follow the page's theme.
import { FitAddon } from '@xterm/addon-fit';
import { SearchAddon } from '@xterm/addon-search';
import { Unicode11Addon } from '@xterm/addon-unicode11';
import { WebglAddon } from '@xterm/addon-webgl';
import { Terminal } from '@xterm/xterm';
import { drawsOnGpu } from './gpuDrawing';

const FONT_FAMILY =
  "'JetBrains Mono', 'SF Mono', 'Menlo', 'Monaco', 'Cascadia Mono', 'Consolas', " +
  "'DejaVu Sans Mono', 'Symbols Nerd Font Mono', 'MesloLGS Nerd Font', monospace";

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

export function createTerminalScreen() {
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
  return { container, terminal, fit, search };
}
