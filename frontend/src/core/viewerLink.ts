export const VIEWER_WIDTH = 920;
export const VIEWER_HEIGHT = 720;

/** The last component of a path, split at "/" and "\". */
export function fileName(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? '';
}

export function viewerLabel(uuid: string): string {
  return `viewer-${uuid}`;
}

export function viewerUrl(directory: string, path: string): string {
  return (
    '/detached?' +
    new URLSearchParams([
      ['directory', directory],
      ['path', path],
    ]).toString()
  );
}

export function viewerTitle(title: string | null | undefined, path: string): string {
  return `${title || fileName(path)} — Tamsu`;
}

export interface DetachedLink {
  directory: string;
  path: string;
}

/** Only the desktop app opens detached viewers; any other link is refused. */
export function parseDetachedLink(search: string, desktopApp: boolean): DetachedLink | null {
  const query = new URLSearchParams(search);
  const directory = query.get('directory') ?? '';
  const path = query.get('path') ?? '';
  if (!desktopApp || directory === '' || path === '') return null;
  return { directory, path };
}
