// A save in the file editor: the file is written first, then its new text becomes a provenance
// version of its own, made by hand rather than by the agent.
import {
  recordProvenance as recordThroughBridge,
  writeWorkspaceFile as writeThroughBridge,
  type ProvenanceRecord,
} from '../bridge/commands';

export const MANUAL_EDIT = 'manual-edit';

export interface EditorSaveBackend {
  writeWorkspaceFile: (path: string, content: string, root: string | null) => Promise<unknown>;
  recordProvenance: (record: ProvenanceRecord) => Promise<void>;
}

const bridge: EditorSaveBackend = {
  writeWorkspaceFile: writeThroughBridge,
  recordProvenance: recordThroughBridge,
};

/** Throws when the file could not be written; nothing is recorded then. */
export async function saveEditedFile(
  path: string,
  text: string,
  root: string | null,
  backend: EditorSaveBackend = bridge,
): Promise<void> {
  await backend.writeWorkspaceFile(path, text, root);
  await backend.recordProvenance({
    path,
    tool: MANUAL_EDIT,
    content: text,
    diff: null,
    log: MANUAL_EDIT,
    sessionId: null,
    model: null,
  });
}
