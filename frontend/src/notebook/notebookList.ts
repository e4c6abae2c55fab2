// The notebooks screen: the entries the back end lists, where new notebooks go, and the address
// that opens the full JupyterLab.
import type { KernelLanguage } from './format';
import { isObject } from '../core/jsonShape';

export interface NotebookEntry {
  /** Relative to the base folder, with "/" between names. */
  path: string;
  /** Seconds since the Unix epoch. */
  modified: number;
}

export const NEW_NOTEBOOK_NAMES: Record<KernelLanguage, string> = {
  python: 'notebook.ipynb',
  r: 'notebook-r.ipynb',
};

export function notebookEntries(records: unknown[]): NotebookEntry[] {
  return records.flatMap((record) => {
    if (!isObject(record)) return [];
    const { path, modified } = record as Record<string, unknown>;
    if (typeof path !== 'string' || !path) return [];
    return [{ path, modified: typeof modified === 'number' ? modified : 0 }];
  });
}

/** The file name and the folder part ("" at the top) of an entry's path. */
export function splitNotebookPath(path: string): { name: string; folder: string } {
  const cut = path.lastIndexOf('/');
  return cut < 0
    ? { name: path, folder: '' }
    : { name: path.slice(cut + 1), folder: path.slice(0, cut) };
}

const trimSeparators = (path: string) => path.replace(/^[/\\]+/, '');

/** The workspace's path as the user knows it: below the base folder when it lies there. */
export function targetFolderText(workspace: string, base: string | null): string {
  if (!base) return workspace;
  const normalizedBase = base.replace(/[/\\]+$/, '');
  if (normalizedBase && workspace.startsWith(normalizedBase)) {
    const rest = workspace.slice(normalizedBase.length);
    // "/data/base2" is not inside "/data/base"; the base itself is named in full, not as nothing.
    const inside = trimSeparators(rest);
    if (inside !== '' && (rest.startsWith('/') || rest.startsWith('\\'))) return inside;
  }
  return workspace;
}

/** The JupyterLab address for a running server, or null when the answer lacks a piece. */
export function jupyterLabAddress(answer: unknown): string | null {
  if (!isObject(answer)) return null;
  const { url, token } = answer as Record<string, unknown>;
  if (typeof url !== 'string' || !url || typeof token !== 'string' || !token) return null;
  return `${url}/lab?token=${encodeURIComponent(token)}`;
}
