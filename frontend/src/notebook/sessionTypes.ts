// What a notebook session works with: its state, its texts, and the back end it reads and writes.
import type { KernelLanguage, KernelReply, NotebookCell } from './format';

/** The texts a session writes into its state and into cell outputs, in the interface language. */
export interface NotebookTexts {
  readFailed: string;
  interrupted: string;
  needsDesktop: string;
  kernelError: (error: string) => string;
}

export const ENGLISH_TEXTS: NotebookTexts = {
  readFailed: 'could not read the notebook',
  interrupted: 'Interrupted — the kernel was restarted; variables were reset.',
  needsDesktop: 'The local kernel needs the desktop app.',
  kernelError: (error) => `kernel error: ${error}`,
};

/** The back end as a notebook uses it. */
export interface NotebookIo {
  /** The file's text, or null when it cannot be read as text. */
  read(): Promise<string | null>;
  /** Writes the file alone. */
  write(text: string): Promise<unknown>;
  /** Records written text as a version; answers why it could not, or null. */
  record(text: string): Promise<string | null>;
  /** Null outside the desktop. */
  execute(code: string, language: KernelLanguage): Promise<KernelReply | null>;
  reset(language: KernelLanguage): Promise<unknown>;
  saveFailed(error: string): void;
}

export interface NotebookState {
  status: 'loading' | 'error' | 'loaded';
  error: string | null;
  language: KernelLanguage;
  cells: NotebookCell[];
  saved: boolean;
  /** Why the last save failed; the cells stay unsaved until a save succeeds. */
  saveError: string | null;
  /** Why the written text got no version. */
  versionError: string | null;
  running: number | null;
}

export const errorText = (error: unknown) =>
  error instanceof Error ? error.message : typeof error === 'string' ? error : String(error);
