// The back end's commands for the files of a workspace: reading, previewing, locating, writing
// and opening them.
import { withQuery } from '../core/gatewayAddress';
import {
  answer,
  call,
  errorText,
  failWith,
  notDesktop,
  nothing,
  orElse,
  rejectWith,
} from './channel';
import { emptyList, nil, type Json, type List } from './commandFallbacks';
import { gatewayGet, gatewayOrigin } from './gateway';
import { runMode, shellBridge } from './runMode';

export type SaveResult =
  { kind: 'saved'; path: string } | { kind: 'canceled' } | { kind: 'not-desktop' };

// A documented command wrapper that no screen calls yet; kept so the bridge's set stays whole.
export async function saveTextFile(filename: string, content: string): Promise<SaveResult> {
  if (!shellBridge()) return { kind: 'not-desktop' };
  const path = await call<string | null>('save_text_file', { filename, content }, nil());
  return path == null ? { kind: 'canceled' } : { kind: 'saved', path };
}

export const writeExportFile = (directory: string, name: string, contents: string) =>
  call<Json>(
    'write_export_file',
    { directory, name, contents },
    rejectWith('Exporting needs the desktop app'),
  );
export const readArtifact = (path: string, root: string | null) =>
  call<Json>('read_artifact', { path, root }, nil());
export const readDetachedArtifact = (directory: string, path: string) =>
  call<Json>('read_detached_artifact', { directory, path }, notDesktop);

export async function previewUrl(
  path: string,
  root: string | null,
  dir?: string | null,
): Promise<string | null> {
  if (runMode.browserMode) {
    try {
      const answered = (await gatewayGet(
        withQuery('/v1/fs/ticket', [
          ['path', path],
          ['root', root],
          ['dir', dir],
        ]),
      )) as { ticket?: unknown } | null;
      const ticket = answered?.ticket;
      if (typeof ticket !== 'string' || ticket === '') return null;
      return `${gatewayOrigin()}/v1/fs/read?ticket=${encodeURIComponent(ticket)}`;
    } catch {
      return null;
    }
  }
  return call<string | null>('preview_url', { path, root }, nil());
}

export const previewDetachedUrl = (directory: string, path: string) =>
  call<string>('preview_detached_url', { directory, path }, notDesktop);

const resolvedArtifacts = new Map<string, Promise<string>>();

/** Shared per path while pending; a failed lookup is forgotten so the next call asks again. */
export function resolveArtifact(path: string): Promise<string> {
  const cached = resolvedArtifacts.get(path);
  if (cached) return cached;
  const pending = call<string>('resolve_artifact', { path }, answer(path));
  resolvedArtifacts.set(path, pending);
  pending.catch(() => {
    if (resolvedArtifacts.get(path) === pending) resolvedArtifacts.delete(path);
  });
  return pending;
}

/** Called when the connection finds a different active workspace. */
export function clearResolvedArtifacts(): void {
  resolvedArtifacts.clear();
}

export const openPath = (path: string, root: string | null) =>
  call<void>('open_path', { path, root }, nothing);
export const revealPath = (path: string, root: string | null) =>
  call<void>('reveal_path', { path, root }, nothing);
export const absolutePath = (path: string, root: string | null) =>
  call<string | null>('absolute_path', { path, root }, nil());

export async function probeLargeFile(path: string, root: string | null): Promise<Json> {
  const text = await call<string | null>('probe_large_file', { path, root }, nil());
  if (typeof text !== 'string') return text;
  try {
    return JSON.parse(text) as Json;
  } catch (error) {
    failWith(errorText(error));
  }
}

export const listNotebooks = (root: string | null) =>
  call<List>('list_notebooks', { root }, emptyList());

export async function listDir(
  rel: string,
  root: string | null,
  dir?: string | null,
): Promise<List> {
  if (runMode.browserMode) {
    try {
      const listed = await gatewayGet(
        withQuery('/v1/fs/list', [
          ['path', rel],
          ['root', root],
          ['dir', dir],
        ]),
      );
      return Array.isArray(listed) ? (listed as List) : [];
    } catch {
      return [];
    }
  }
  return call<List>('list_dir', { rel, root }, emptyList());
}

const writeListeners = new Set<() => void>();

/** Called after every write of a workspace file from this page, so that listings show it. */
export function onWorkspaceFileWritten(listener: () => void): () => void {
  writeListeners.add(listener);
  return () => void writeListeners.delete(listener);
}

export async function writeWorkspaceFile(path: string, content: string, root: string | null) {
  const written = await call<Json>('write_workspace_file', { path, content, root }, notDesktop);
  for (const listener of writeListeners) listener();
  return written;
}

const EMPTY_LOCATION_TTL_MS = 5000;
const locatedPaths = new Map<string, Promise<string | null>>();

/** A found path is kept for the page's life; an empty answer only briefly, as the file may appear. */
export function locateLocalPath(path: string, cwd: string | null): Promise<string | null> {
  const key = JSON.stringify([cwd, path]);
  const cached = locatedPaths.get(key);
  if (cached) return cached;
  const pending = orElse(call<string | null>('locate_local_path', { path, cwd }, nil()), null);
  locatedPaths.set(key, pending);
  void pending.then((found) => {
    if (!found)
      setTimeout(() => {
        if (locatedPaths.get(key) === pending) locatedPaths.delete(key);
      }, EMPTY_LOCATION_TTL_MS);
  });
  return pending;
}

/** Opens http(s) addresses only: the system's opener would run anything else. */
export function openExternal(url: string): void {
  if (!/^https?:\/\//i.test(url)) return;
  if (shellBridge()) {
    call<void>('open_url', { url }, nothing).catch(() => undefined);
    return;
  }
  window.open(url, '_blank', 'noopener,noreferrer');
}
