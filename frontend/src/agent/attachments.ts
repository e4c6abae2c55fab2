// Workspace files attached to a prompt: images go to the model inline; other files are named in
// the prompt's text by the composer instead.
import { asObject, asText, finiteNumber } from '../core/jsonShape';
import type { PromptFile } from './promptBody';

export const MAX_IMAGE_BYTES = 12 * 1024 * 1024;
const IMAGE_TYPES = ['image/png', 'image/jpg', 'image/jpeg', 'image/gif', 'image/webp'];
const IMAGE_NAME = /\.(png|jpe?g|gif|webp)$/i;

export interface Attachment {
  path: string;
  root?: string | null;
}

export type ReadFile = (path: string, root: string | null) => Promise<unknown>;

/** The image parts of a prompt, and the images that could not be sent. */
export async function promptFiles(
  attachments: Attachment[],
  read: ReadFile,
): Promise<{ files: PromptFile[]; unsent: string[] }> {
  const files: PromptFile[] = [];
  const unsent: string[] = [];
  for (const attachment of attachments) {
    const file = await read(attachment.path, attachment.root ?? null).then(
      asObject,
      () => undefined,
    );
    const mime = asText(file?.mime)?.toLowerCase() ?? '';
    const data = asText(file?.data);
    const size = finiteNumber(file?.size) ?? Infinity;
    if (
      file?.encoding === 'base64' &&
      data !== undefined &&
      IMAGE_TYPES.includes(mime) &&
      size <= MAX_IMAGE_BYTES
    ) {
      files.push({ mime, filename: attachment.path, url: `data:${mime};base64,${data}` });
    } else if (IMAGE_NAME.test(attachment.path)) {
      unsent.push(attachment.path);
    }
  }
  return { files, unsent };
}
