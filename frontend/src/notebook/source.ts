// Where a notebook's text comes from: the back end's reader on the desktop, a gateway file
// ticket in a browser.
import { previewUrl, readArtifact } from '../bridge/commands';
import { runMode } from '../bridge/runMode';

export type NotebookRoot = 'workspace' | 'base' | 'home';

/** The folder of the conversation on screen: its session's own folder, else the open workspace. */
export function conversationFolder(view: {
  currentId: string | null;
  sessions: readonly { id: string; directory?: string }[];
  workspace: string | null;
}): string | null {
  const current = view.currentId
    ? view.sessions.find((session) => session.id === view.currentId)
    : undefined;
  return current?.directory || view.workspace || null;
}

/** The notebook's text, or null when it cannot be read as text. */
export async function readNotebookText(
  path: string,
  root: NotebookRoot,
  folder: string | null,
): Promise<string | null> {
  if (runMode.browserMode) {
    const url = await previewUrl(path, root, root === 'base' ? null : folder);
    if (!url) return null;
    const response = await fetch(url).catch(() => null);
    if (!response?.ok) return null;
    return response.text().catch(() => null);
  }
  const answer = (await readArtifact(path, root)) as { encoding?: unknown; data?: unknown } | null;
  return answer?.encoding === 'utf8' && typeof answer.data === 'string' ? answer.data : null;
}
