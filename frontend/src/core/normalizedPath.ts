// Folder paths arrive from the OS, the back end and the user in differing spellings of the
// same place; comparisons go through this one form so they agree.

const LONG_UNC_PREFIX = '\\\\?\\UNC\\';
const LONG_PREFIX = '\\\\?\\';
const DRIVE_START = /^[A-Za-z]:/;
const DRIVE_ONLY = /^[a-z]:$/;

export function normalizePath(path: string): string {
  let p = path.replace(/^[\r\n]+|[\r\n]+$/g, '').normalize('NFC');
  if (p.startsWith(LONG_UNC_PREFIX)) p = '\\\\' + p.slice(LONG_UNC_PREFIX.length);
  else if (p.startsWith(LONG_PREFIX)) p = p.slice(LONG_PREFIX.length);
  p = p.replaceAll('\\', '/');
  // Windows paths are case-insensitive; POSIX paths are not.
  if (DRIVE_START.test(p) || p.startsWith('//')) p = p.toLowerCase();

  const trimmed = p.replace(/\/+$/, '');
  if (trimmed === p) return p;
  // A root keeps its slash: "c:" alone means the drive's current folder, and "" means nothing.
  if (trimmed === '') return '/';
  if (DRIVE_ONLY.test(trimmed)) return trimmed + '/';
  return trimmed;
}

export function samePath(a: string, b: string): boolean {
  const na = normalizePath(a);
  const nb = normalizePath(b);
  return na !== '' && na === nb;
}
