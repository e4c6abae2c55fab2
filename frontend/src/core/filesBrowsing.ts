// The files view's small rules: remembered folders, the history target of a previewed file, the
// size text and the preview's code language.
import { codeLanguage, extensionOf, previewKind } from './fileKinds';
import { pageStorage, readKey, STORAGE_KEYS, writeKey, type KeyValueStorage } from './storageKeys';
import { objectOrEmpty } from './jsonShape';

export interface FolderEntry {
  path: string;
  name: string;
  isDir: boolean;
  size: number;
  modified: number;
}

/** A folder relative to the root; anything that could leave it reads as the top (""). */
export function cleanLocation(value: unknown): string {
  if (typeof value !== 'string') return '';
  if (value.startsWith('/') || value.includes('\\')) return '';
  if (value.split('/').includes('..')) return '';
  return value;
}

function readLocations(storage: KeyValueStorage | undefined): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(readKey(storage, STORAGE_KEYS.filesLocations) ?? '{}');
    return objectOrEmpty(parsed);
  } catch {
    return {};
  }
}

export function rememberedLocation(view: string, storage = pageStorage()): string {
  return cleanLocation(readLocations(storage)[view]);
}

export function rememberLocation(view: string, folder: string, storage = pageStorage()): void {
  const all = readLocations(storage);
  all[view] = cleanLocation(folder);
  writeKey(storage, STORAGE_KEYS.filesLocations, JSON.stringify(all));
}

export interface HistoryTarget {
  workspace: string;
  path: string;
}

/** Which workspace's history a base-relative file belongs to, if any. */
export function historyTargetFor(baseRel: string, base: string): HistoryTarget | null {
  const parts = baseRel.split('/');
  if (parts.length === 1) return { workspace: base, path: baseRel };
  if (parts.length >= 3 && (parts[0] === 'projects' || parts[0] === 'sessions')) {
    const trimmed = base.replace(/[/\\]+$/, '');
    return {
      workspace: `${trimmed}/${parts[0]}/${parts[1]}`,
      path: parts.slice(2).join('/'),
    };
  }
  return null;
}

/** The project or session folder that the current folder lies in, for scoped searches. */
export function searchScope(folder: string): { scope: string; name: string } | null {
  const parts = folder.split('/');
  if (parts.length >= 2 && (parts[0] === 'projects' || parts[0] === 'sessions') && parts[1])
    return { scope: `${parts[0]}/${parts[1]}`, name: parts[1] };
  return null;
}

export function sizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

const FILES_LANGUAGES: Record<string, string> = {
  py: 'python',
  r: 'r',
  jl: 'julia',
  sh: 'bash',
  tex: 'latex',
  md: 'markdown',
};

/** The code language the files view gives a previewed file. */
export function previewLanguage(name: string): string | undefined {
  const extension = extensionOf(name);
  return (
    FILES_LANGUAGES[extension] ??
    (previewKind(name) === 'text' && extension !== '' ? extension : undefined)
  );
}

export { codeLanguage };
