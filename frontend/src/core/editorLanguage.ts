// Which language id each editor gets for a language or extension name.
const FULL_EDITOR: Record<string, string> = {
  python: 'python',
  py: 'python',
  markdown: 'markdown',
  md: 'markdown',
  json: 'json',
  ipynb: 'json',
  ts: 'typescript',
  tsx: 'typescript',
  js: 'javascript',
  jsx: 'javascript',
  mjs: 'javascript',
  rs: 'rust',
  go: 'go',
  sh: 'shell',
  bash: 'shell',
  zsh: 'shell',
  yml: 'yaml',
  yaml: 'yaml',
  toml: 'ini',
  sql: 'sql',
  r: 'r',
  html: 'html',
  css: 'css',
  xml: 'xml',
  dockerfile: 'dockerfile',
};

export function editorLanguage(name: string | null | undefined): string {
  return FULL_EDITOR[(name ?? '').toLowerCase()] ?? 'plaintext';
}

export type LightLanguage = 'python' | 'markdown' | 'json' | 'text';

/** The light editor's language for a cell's language; it goes with `LightEditor`. */
export function lightEditorLanguage(name: string | null | undefined): LightLanguage {
  const id = editorLanguage(name);
  return id === 'python' || id === 'markdown' || id === 'json' ? id : 'text';
}
