// The workspace's files for "@" references: a bounded breadth-first scan, once per folder.
import { listDir } from '../../bridge/commands';
import { asObject } from '../../core/jsonShape';

const SKIPPED = new Set([
  '.git',
  '.opencode',
  'node_modules',
  '__pycache__',
  '.venv',
  'venv',
  '.ipynb_checkpoints',
  'target',
  'dist',
]);
export const SCAN_DEPTH = 3;
export const SCAN_LIMIT = 500;
export const CANDIDATE_LIMIT = 8;

interface Entry {
  name: string;
  isDir: boolean;
}

function entries(listed: unknown[]): Entry[] {
  return listed.flatMap((item) => {
    const record = asObject(item);
    if (!record) return [];
    const name = typeof record.name === 'string' ? record.name : null;
    return name ? [{ name, isDir: record.isDir === true || record.is_dir === true }] : [];
  });
}

export async function scanWorkspace(
  list: (rel: string) => Promise<unknown[]> = (rel) => listDir(rel, 'workspace'),
): Promise<string[]> {
  const files: string[] = [];
  let level = [''];
  for (let depth = 0; depth <= SCAN_DEPTH && level.length > 0; depth++) {
    const next: string[] = [];
    for (const folder of level) {
      let listed: Entry[];
      try {
        listed = entries(await list(folder));
      } catch {
        continue;
      }
      for (const entry of listed) {
        const path = folder ? `${folder}/${entry.name}` : entry.name;
        if (entry.isDir) {
          if (!SKIPPED.has(entry.name) && !entry.name.startsWith('.')) next.push(path);
        } else {
          files.push(path);
          if (files.length >= SCAN_LIMIT) return files;
        }
      }
    }
    level = next;
  }
  return files;
}

const scans = new Map<string, Promise<string[]>>();

export function workspaceFiles(folder: string): Promise<string[]> {
  let scan = scans.get(folder);
  if (!scan) {
    scan = scanWorkspace();
    scans.set(folder, scan);
  }
  return scan;
}

/** Names starting with the query, then containing it, then paths containing it; shortest first. */
export function fileCandidates(files: readonly string[], query: string): string[] {
  if (!query) return files.slice(0, CANDIDATE_LIMIT);
  const q = query.toLowerCase();
  const name = (path: string) => (path.split('/').pop() ?? path).toLowerCase();
  const byLength = (a: string, b: string) => a.length - b.length;
  const starts = files.filter((path) => name(path).startsWith(q)).sort(byLength);
  const contains = files
    .filter((path) => !starts.includes(path) && name(path).includes(q))
    .sort(byLength);
  const inPath = files
    .filter(
      (path) =>
        !starts.includes(path) && !contains.includes(path) && path.toLowerCase().includes(q),
    )
    .sort(byLength);
  return [...starts, ...contains, ...inPath].slice(0, CANDIDATE_LIMIT);
}
