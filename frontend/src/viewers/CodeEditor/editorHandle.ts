// What the rest of the front end sees of either editor: one small handle.
export interface EditorHandle {
  setValue(text: string): void;
  relabel(ariaLabel: string, readOnly: boolean): void;
  focus(): void;
  focusAtEnd(): void;
  wrap(before: string, after?: string): void;
  linePrefix(prefix: string): void;
  insert(text: string): void;
  retheme?(): void;
  layout?(): void;
  destroy(): void;
}

/** The part of a handle that a page's buttons drive. */
export type EditorCommands = Pick<
  EditorHandle,
  'focus' | 'focusAtEnd' | 'wrap' | 'linePrefix' | 'insert'
>;

export interface FullEditorOptions {
  parent: HTMLElement;
  doc: string;
  ariaLabel: string;
  language: string;
  readOnly: boolean;
  prose: boolean;
  onChange(text: string): void;
  onSave?(): void;
}

export interface KeyCommand {
  key: string;
  run(): boolean;
}

export interface LightEditorOptions {
  parent: HTMLElement;
  doc: string;
  ariaLabel: string;
  placeholder?: string;
  language: 'python' | 'markdown' | 'json' | 'text';
  readOnly: boolean;
  lineNumbers: boolean;
  getCommands(): KeyCommand[];
  onChange(text: string): void;
}
