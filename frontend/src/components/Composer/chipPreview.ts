// What the preview of an attached file shows: its first lines, how long it is, or why it shows none.
import { previewUrl, readArtifact, absolutePath } from '../../bridge/commands';
import { errorText } from '../../bridge/channel';
import { previewKind } from '../../core/fileKinds';

export const PREVIEW_LINES = 8;

export type ChipPreview =
  | { kind: 'image'; url: string }
  | { kind: 'text'; head: string; lines: number; size: number }
  | { kind: 'empty' }
  | { kind: 'none'; path: string }
  | { kind: 'unreadable'; reason: string };

/** Bytes under 1024 as "N B", then whole kilobytes, then megabytes with one decimal. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

/** The first lines of a text and how many lines it has (a final line break ends, not starts, one). */
export function textHead(text: string): { head: string; lines: number } {
  const all = text.split(/\r?\n/);
  if (all.length > 1 && all.at(-1) === '') all.pop();
  return { head: all.slice(0, PREVIEW_LINES).join('\n'), lines: all.length };
}

const SHOWN_AS_TEXT = new Set(['text', 'markdown', 'table']);

/** Loads the preview of a workspace file the composer holds. */
export async function loadChipPreview(name: string): Promise<ChipPreview> {
  const kind = previewKind(name);
  try {
    if (kind === 'image') {
      const url = await previewUrl(name, 'workspace');
      if (url) return { kind: 'image', url };
    } else if (SHOWN_AS_TEXT.has(kind)) {
      const answer = (await readArtifact(name, 'workspace')) as {
        encoding?: unknown;
        data?: unknown;
        size?: unknown;
      } | null;
      if (answer?.encoding === 'utf8' && typeof answer.data === 'string') {
        if (answer.data === '') return { kind: 'empty' };
        const size = typeof answer.size === 'number' ? answer.size : new Blob([answer.data]).size;
        return { kind: 'text', size, ...textHead(answer.data) };
      }
    }
    return { kind: 'none', path: (await absolutePath(name, 'workspace')) ?? name };
  } catch (error) {
    return { kind: 'unreadable', reason: errorText(error) };
  }
}
