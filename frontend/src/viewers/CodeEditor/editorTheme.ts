// The full editor's colours, read from the page's style variables.

const HEX = /^#[0-9a-fA-F]{6}$/;

export interface ThemeInput {
  read(name: string): string;
}

function colour(input: ThemeInput, name: string, fallback: string): string {
  const value = input.read(name).trim();
  return HEX.test(value) ? value : fallback;
}

function tokenColour(input: ThemeInput, name: string): string {
  const value = input.read(name).trim();
  return HEX.test(value) ? value.slice(1) : '808080';
}

export function isDarkSurface(hex: string): boolean {
  const r = parseInt(hex.slice(1, 3), 16);
  const g = parseInt(hex.slice(3, 5), 16);
  const b = parseInt(hex.slice(5, 7), 16);
  return 0.299 * r + 0.587 * g + 0.114 * b < 128;
}

export function editorTheme(input: ThemeInput) {
  const surface = colour(input, '--surface', '#ffffff');
  return {
    base: isDarkSurface(surface) ? ('vs-dark' as const) : ('vs' as const),
    inherit: true,
    rules: [
      { token: 'comment', foreground: tokenColour(input, '--hl-comment') },
      { token: 'keyword', foreground: tokenColour(input, '--hl-keyword') },
      { token: 'string', foreground: tokenColour(input, '--hl-string') },
      { token: 'number', foreground: tokenColour(input, '--hl-constant') },
      { token: 'type', foreground: tokenColour(input, '--hl-entity') },
    ],
    colors: {
      'editor.background': surface,
      'editor.foreground': colour(input, '--text', '#2a2723'),
      'editorLineNumber.foreground': colour(input, '--muted', '#8a8580'),
      'editor.lineHighlightBackground': colour(input, '--surface-2', '#f2efe7'),
      'editorIndentGuide.background1': colour(input, '--border', '#e5e0d6'),
    },
  };
}
