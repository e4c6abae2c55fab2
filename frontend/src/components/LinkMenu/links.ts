// Turning a clicked address or path into a target, and what a click on it does.
import { create } from 'zustand';
import { locateLocalPath, openExternal, openPath, resolveArtifact } from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { cleanPathText, looksLikePath } from '../../core/markdownText';
import { useLayoutStore } from '../../stores/layout';
import { isObject } from '../../core/jsonShape';

export type LinkTarget =
  | { kind: 'url'; url: string }
  | { kind: 'path'; path: string; root: 'workspace' | 'home'; isDir: boolean; display: string };

/** A conversation's links resolve in the workspace; a terminal's against its folder, if known. */
export type LinkScope = 'workspace' | { cwd: string | null };

interface Located {
  rel: string;
  is_dir: boolean;
}

function asLocated(answer: unknown): Located | null {
  if (typeof answer === 'string') {
    try {
      return asLocated(JSON.parse(answer));
    } catch {
      return null;
    }
  }
  if (!isObject(answer)) return null;
  const { rel, is_dir } = answer as Record<string, unknown>;
  return typeof rel === 'string' ? { rel, is_dir: is_dir === true } : null;
}

const ABSOLUTE = /^(\/|~\/|[A-Za-z]:[\\/])/;

export async function classifyLink(text: string, scope: LinkScope): Promise<LinkTarget | null> {
  const bare = text.replace(/[.,;:!?]+$/, '');
  if (/^https?:\/\//i.test(bare)) return { kind: 'url', url: bare };
  if (!runMode.desktopApp) return null;
  const cleaned = cleanPathText(text);
  if (!looksLikePath(cleaned)) return null;
  const cwd = typeof scope === 'object' ? scope.cwd : null;
  if (ABSOLUTE.test(cleaned) || cwd) {
    const found = asLocated(await locateLocalPath(cleaned, cwd).catch(() => null));
    return found
      ? { kind: 'path', path: found.rel, root: 'home', isDir: found.is_dir, display: cleaned }
      : null;
  }
  if (scope !== 'workspace') return null;
  try {
    const path = await resolveArtifact(cleaned);
    return path ? { kind: 'path', path, root: 'workspace', isDir: false, display: cleaned } : null;
  } catch {
    return null;
  }
}

interface LinkMenuState {
  open: { target: LinkTarget; x: number; y: number } | null;
  show: (target: LinkTarget, x: number, y: number) => void;
  hide: () => void;
}

export const useLinkMenuStore = create<LinkMenuState>()((set) => ({
  open: null,
  show: (target, x, y) => set({ open: { target, x, y } }),
  hide: () => set({ open: null }),
}));

export function openWithSystem(target: LinkTarget): void {
  if (target.kind === 'url') openExternal(target.url);
  else openPath(target.path, target.root).catch(() => undefined);
}

export function openInApp(target: LinkTarget): void {
  if (target.kind !== 'path') return;
  const kind = /\.ipynb$/i.test(target.path) ? 'notebook' : 'editor';
  useLayoutStore.getState().addGroup({ kind, path: target.path, root: target.root });
}

export interface PointerLike {
  clientX: number;
  clientY: number;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export function activateLink(target: LinkTarget, event: PointerLike): void {
  const modifier = event.ctrlKey || event.metaKey;
  if (modifier && (target.kind === 'url' || target.isDir || event.shiftKey)) openWithSystem(target);
  else if (modifier) openInApp(target);
  else useLinkMenuStore.getState().show(target, event.clientX, event.clientY);
}
