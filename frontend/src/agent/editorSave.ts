// A save in the file editor: the file is written first, then its new text becomes a provenance
// version of its own, made by hand rather than by the agent.
import {
  recordProvenance as recordThroughBridge,
  writeWorkspaceFile as writeThroughBridge,
  type ProvenanceRecord,
} from '../bridge/commands';

const MANUAL_EDIT = 'manual-edit';

export interface EditorSaveBackend {
  writeWorkspaceFile: (path: string, content: string, root: string | null) => Promise<unknown>;
  recordProvenance: (record: ProvenanceRecord) => Promise<string | null>;
}

const bridge: EditorSaveBackend = {
  writeWorkspaceFile: writeThroughBridge,
  recordProvenance: recordThroughBridge,
};

/**
 * The version a save by hand makes: named as the write named the file, in the same root scope, so
 * it lands in the workspace that holds the file whichever project is active.
 */
const manualEditRecord = (path: string, text: string, root: string | null): ProvenanceRecord => ({
  path,
  tool: MANUAL_EDIT,
  content: text,
  diff: null,
  log: MANUAL_EDIT,
  sessionId: null,
  model: null,
  root,
});

/** The two steps of a save, apart for an editor that marks the text saved between them. */
export function editorSaveSteps(
  path: string,
  root: string | null,
  backend: EditorSaveBackend = bridge,
) {
  return {
    write: async (text: string) => {
      await backend.writeWorkspaceFile(path, text, root);
    },
    /** Answers why the version could not be recorded, or null. */
    record: (text: string) => backend.recordProvenance(manualEditRecord(path, text, root)),
  };
}
