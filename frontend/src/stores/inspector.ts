// Which file the inspector beside a conversation shows. A file chip, an artifact card or a link in
// the conversation calls `openInspector`; the panel's close button calls `closeInspector`.
import { create } from 'zustand';
import type { ArtifactRef } from '../core/fileKinds';
import { usePreferencesStore } from './preferences';

export interface InspectedFile {
  ref: ArtifactRef;
  /** Absolute folder of the workspace the file belongs to, when known. */
  workspaceDirectory?: string;
}

interface InspectorState {
  opened: InspectedFile | null;
  openInspector: (ref: ArtifactRef, workspaceDirectory?: string) => void;
  closeInspector: () => void;
}

export const useInspectorStore = create<InspectorState>()((set) => ({
  opened: null,
  openInspector: (ref, workspaceDirectory) => {
    set({ opened: { ref, ...(workspaceDirectory ? { workspaceDirectory } : {}) } });
    usePreferencesStore.getState().setInspectorOpen(true);
  },
  closeInspector: () => {
    set({ opened: null });
    usePreferencesStore.getState().setInspectorMaximized(false);
  },
}));

export const openInspector = (ref: ArtifactRef, workspaceDirectory?: string) =>
  useInspectorStore.getState().openInspector(ref, workspaceDirectory);
