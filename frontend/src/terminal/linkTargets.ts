// Which texts in terminal output lead somewhere, and what activating them does.
import { locateLocalPath, openExternal, openPath } from '../bridge/commands';
import type { LinkRange } from './links';

export type LinkTarget =
  | { kind: 'url'; url: string }
  | { kind: 'path'; path: string; root: 'home'; isDir: boolean; display: string };

const ABSOLUTE = /^(?:\/|~\/|[A-Za-z]:[\\/])/;

/** The back end answers {rel, is_dir} relative to the home folder, or nothing. */
function locatedTarget(answer: unknown, display: string): LinkTarget | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { rel, is_dir: isDir } = answer as { rel?: unknown; is_dir?: unknown };
  if (typeof rel !== 'string') return null;
  return { kind: 'path', path: rel, root: 'home', isDir: isDir === true, display };
}

export async function linkTarget(link: LinkRange, cwd: string | null): Promise<LinkTarget | null> {
  if (link.kind === 'url') return { kind: 'url', url: link.text };
  if (!ABSOLUTE.test(link.text) && !cwd) return null;
  const answer: unknown = await locateLocalPath(link.text, cwd);
  return locatedTarget(answer, link.text);
}

export function openWithSystem(target: LinkTarget): void {
  if (target.kind === 'url') openExternal(target.url);
  else void openPath(target.path, target.root).catch(() => undefined);
}

export type Activation = 'system' | 'app' | 'menu';

/** Ctrl/Cmd opens: files in the app, the rest (or anything with Shift) with the system. */
export function activationOf(target: LinkTarget, mod: boolean, shift: boolean): Activation {
  if (!mod) return 'menu';
  if (shift || target.kind === 'url' || target.isDir) return 'system';
  return 'app';
}
