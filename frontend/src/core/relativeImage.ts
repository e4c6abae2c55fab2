import { webImageHost } from './webImage';

/**
 * The root-relative path of an image that a Markdown document names, or null when the source is to
 * be used as it is (a URL, an absolute path, a fragment). ".." never climbs above the root: it only
 * drops a folder the document's path supplied.
 */
export function resolveRelativeImage(documentPath: string, source: string): string | null {
  if (webImageHost(source) !== null) return null;
  if (/^[a-z][a-z0-9+.-]*:/i.test(source) || /^[/\\#]/.test(source)) return null;
  const folders = documentPath.split(/[/\\]/).slice(0, -1);
  let cut = source;
  const end = cut.search(/[?#]/);
  if (end >= 0) cut = cut.slice(0, end);
  let decoded = cut;
  try {
    decoded = decodeURIComponent(cut);
  } catch {
    // An invalid escape keeps the source as written.
  }
  for (const part of decoded.split(/[/\\]/)) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (folders.length > 0 && folders[folders.length - 1] !== '..') folders.pop();
      continue;
    }
    folders.push(part);
  }
  return folders.join('/');
}
