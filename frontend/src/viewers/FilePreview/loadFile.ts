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

/** The desktop's cap on a previewed file (the back end refuses larger reads with this text). */
export const MAX_PREVIEW_BYTES = 25 * 1024 * 1024;
const TOO_LARGE = `file too large to preview (>${MAX_PREVIEW_BYTES / (1024 * 1024)} MB)`;

class TooLargeError extends Error {
  constructor() {
    super(TOO_LARGE);
  }
}

/**
 * A response's body, refused once it passes the cap: by its declared length before reading, and
 * by counting while reading, since a server need not declare one.
 */
export async function boundedBody(
  response: Response,
  limit = MAX_PREVIEW_BYTES,
): Promise<Uint8Array> {
  const declared = Number(response.headers.get('content-length') ?? NaN);
  if (declared > limit) {
    await response.body?.cancel().catch(() => undefined);
    throw new TooLargeError();
  }
  if (!response.body) return new Uint8Array(0);
  const reader = response.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > limit) {
      await reader.cancel().catch(() => undefined);
      throw new TooLargeError();
    }
    chunks.push(value);
  }
  const body = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    body.set(chunk, offset);
    offset += chunk.byteLength;
  }
  return body;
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

function desktopPreviewUrl(request: LoadRequest): Promise<string | null> {
  return request.detachedDirectory
    ? previewDetachedUrl(request.detachedDirectory, request.path)
    : previewUrl(request.path, request.root);
}

/** The bytes at a preview address, refused past the preview cap. */
export async function fetchBytes(url: string): Promise<Uint8Array> {
  const response = await fetch(url);
  if (!response.ok) {
    await response.body?.cancel().catch(() => undefined);
    throw new Error(`the file could not be read (${response.status})`);
  }
  return boundedBody(response);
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
        if (response?.ok) loaded.text = new TextDecoder().decode(await boundedBody(response));
        else if (!quietWithoutText) loaded.notice = 'mobileNoPreview';
      }
      if (isByteKind(kind)) {
        const response = url ? await fetch(url).catch(() => null) : null;
        if (response?.ok) loaded.bytes = await boundedBody(response);
        else loaded.notice = 'mobileNoPreview';
      }
      return loaded;
    }
    if (isUrlKind(kind)) {
      loaded.url = await desktopPreviewUrl(request);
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
      // Fetched as binary from the preview server: through the command channel the bytes would
      // come as base64 inside JSON, which the page's thread parses whole.
      const url = await desktopPreviewUrl(request);
      if (url) loaded.bytes = await fetchBytes(url);
      else loaded.notice = 'desktopOnly';
    }
  } catch (error) {
    loaded.error = errorText(error);
  }
  return loaded;
}

export const isTooLarge = (error: string | null) => error !== null && /too large/i.test(error);
