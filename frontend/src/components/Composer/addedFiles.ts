// The answer of the workspace's add commands: one entry {name, copied} per file added, and
// {name, copied: false, leftOut} for a pick that was no file to add, with the reason.
import type { Attachment } from './composerDraft';

interface AddedEntry {
  name: string;
  copied: boolean;
  leftOut?: string;
}

function entriesOf(answer: unknown): AddedEntry[] {
  return (Array.isArray(answer) ? answer : []).flatMap((entry: unknown) => {
    const record = (entry ?? {}) as Record<string, unknown>;
    if (typeof record.name !== 'string') return [];
    const leftOut = typeof record.leftOut === 'string' ? record.leftOut : undefined;
    return [{ name: record.name, copied: record.copied === true, leftOut }];
  });
}

/** The files that are now in the workspace, each a chip. */
export function addedAttachments(answer: unknown): Attachment[] {
  return entriesOf(answer)
    .filter((entry) => entry.leftOut === undefined)
    .map((entry) => ({ name: entry.name, ours: entry.copied }));
}

/** The picks that were left out, each as "path (reason)". */
export function leftOutPicks(answer: unknown): string[] {
  return entriesOf(answer).flatMap((entry) =>
    entry.leftOut === undefined ? [] : [`${entry.name} (${entry.leftOut})`],
  );
}
