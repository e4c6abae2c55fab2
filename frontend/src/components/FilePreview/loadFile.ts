// Fetching a previewed file: a URL the web view loads, its text, or its bytes, by the file's kind.
import { errorText } from '../../bridge/channel';
import {
  previewDetachedUrl,
  previewUrl,
  readArtifact,
  readDetachedArtifact,
} from '../../bridge/commands';
import { runMode } from '../../bridge/runMode';
import { isByteKind, isTextKind, isUrlKind, type PreviewKind } from '../../core/fileKinds';

/** Texts shown in place of a preview, by their key under "filePreview.". */
export type Notice = 'desktopOnly' | 'binaryNoPreview' | 'mobileNoPreview';

export interface LoadedFile {
  url: string | null;
  downloadUrl: string | null;
  text: string | null;
  bytes: Uint8Array | null;
  notice: Notice | null;
  error: string | null;
}

export interface LoadRequest {
  path: string;
  root: string | null;
  kind: PreviewKind;
  /** Text already known: shown without reading the file. */
  content?: string | undefined;
  workspaceDirectory?: string | undefined;
  detachedDirectory?: string | undefined;
}

interface ArtifactContent {
  encoding?: unknown;
  data?: unknown;
}

export function decodeBase64(data: string): Uint8Array {
  const binary = atob(data);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The file's text as the back end reads it, or null when it is not text or not readable here. */
export async function readFileText(request: LoadRequest): Promise<string | null> {
  const answer = (await readContent(request)) as ArtifactContent | null;
  return answer?.encoding === 'utf8' && typeof answer.data === 'string' ? answer.data : null;
}

function readContent(request: LoadRequest): Promise<unknown> {
  return request.detachedDirectory
    ? readDetachedArtifact(request.detachedDirectory, request.path)
    : readArtifact(request.path, request.root);
}

export async function loadFile(request: LoadRequest): Promise<LoadedFile> {
  const { kind } = request;
  const loaded: LoadedFile = {
    url: null,
    downloadUrl: null,
    text: request.content ?? null,
    bytes: null,
    notice: null,
    error: null,
  };
  const quietWithoutText = kind === 'html' || kind === 'markdown';
  try {
    if (runMode.browserMode) {
      const url = await previewUrl(request.path, request.root, request.workspaceDirectory);
      loaded.downloadUrl = url;
      if (isUrlKind(kind)) loaded.url = url;
      if (isTextKind(kind) && request.content === undefined) {
        const response = url ? await fetch(url).catch(() => null) : null;
        if (response?.ok) loaded.text = await response.text();
        else if (!quietWithoutText) loaded.notice = 'mobileNoPreview';
      }
      if (isByteKind(kind)) {
        const response = url ? await fetch(url).catch(() => null) : null;
        if (response?.ok) loaded.bytes = new Uint8Array(await response.arrayBuffer());
        else loaded.notice = 'mobileNoPreview';
      }
      return loaded;
    }
    if (isUrlKind(kind)) {
      loaded.url = request.detachedDirectory
        ? await previewDetachedUrl(request.detachedDirectory, request.path)
        : await previewUrl(request.path, request.root);
      if (!loaded.url && kind !== 'html') loaded.notice = 'desktopOnly';
    }
    if (isTextKind(kind) && request.content === undefined) {
      const answer = (await readContent(request)) as ArtifactContent | null;
      if (answer == null) {
        if (!quietWithoutText) loaded.notice = 'desktopOnly';
      } else if (answer.encoding === 'utf8' && typeof answer.data === 'string') {
        loaded.text = answer.data;
      } else {
        loaded.notice = 'binaryNoPreview';
      }
    }
    if (isByteKind(kind)) {
      const answer = (await readContent(request)) as ArtifactContent | null;
      if (answer?.encoding === 'base64' && typeof answer.data === 'string')
        loaded.bytes = decodeBase64(answer.data);
      // A file whose bytes are valid UTF-8 (a DOSCAR, a FITS header) comes back as text.
      else if (answer?.encoding === 'utf8' && typeof answer.data === 'string')
        loaded.bytes = new TextEncoder().encode(answer.data);
      else loaded.notice = 'desktopOnly';
    }
  } catch (error) {
    loaded.error = errorText(error);
  }
  return loaded;
}

export const isTooLarge = (error: string | null) => error !== null && /too large/i.test(error);
