// The side panel beside a conversation: a presented file, or one of the files, runs, agents and
// trajectory lists; at most one of them shows at a time.
import type { ArtifactRef } from '../core/layoutTree';
import { DRAFT_KEY, type SidePanel, type StoreAccess } from './sessionFields';

export type PanelList = 'showFiles' | 'showRuns' | 'showAgents' | 'showTrajectory';

export const closedPanel = (): SidePanel => ({
  artifact: null,
  showFiles: false,
  showRuns: false,
  showAgents: false,
  showTrajectory: false,
});

export function openArtifact(ref: ArtifactRef): SidePanel {
  return { ...closedPanel(), artifact: ref };
}

/** The same file closes the panel; another file replaces it. */
export function toggleArtifact(panel: SidePanel | undefined, ref: ArtifactRef): SidePanel {
  if (panel?.artifact?.path === ref.path) return { ...panel, artifact: null };
  return openArtifact(ref);
}

export function closeArtifact(panel: SidePanel | undefined): SidePanel {
  return { ...(panel ?? closedPanel()), artifact: null };
}

/** Turning one list on turns the others and the file off; turning it off keeps the rest. */
export function showList(panel: SidePanel | undefined, list: PanelList, on: boolean): SidePanel {
  if (!on) return { ...(panel ?? closedPanel()), [list]: false };
  return { ...closedPanel(), [list]: true };
}

export interface SidePanelOps {
  openArtifact: (ref: ArtifactRef, key?: string) => void;
  toggleArtifact: (ref: ArtifactRef, key?: string) => void;
  closeArtifact: (key?: string) => void;
  setShowFiles: (on: boolean, key?: string) => void;
  setShowRuns: (on: boolean, key?: string) => void;
  setShowAgents: (on: boolean, key?: string) => void;
  setShowTrajectory: (on: boolean, key?: string) => void;
}

export function createSidePanels({ get, set }: StoreAccess): SidePanelOps {
  function change(key: string | undefined, next: (panel: SidePanel | undefined) => SidePanel) {
    const target = key ?? get().currentId ?? DRAFT_KEY;
    const panes = get().panes;
    set({ panes: { ...panes, [target]: next(panes[target]) } });
  }
  const list = (name: PanelList) => (on: boolean, key?: string) =>
    change(key, (panel) => showList(panel, name, on));
  return {
    openArtifact: (ref, key) => change(key, () => openArtifact(ref)),
    toggleArtifact: (ref, key) => change(key, (panel) => toggleArtifact(panel, ref)),
    closeArtifact: (key) => change(key, closeArtifact),
    setShowFiles: list('showFiles'),
    setShowRuns: list('showRuns'),
    setShowAgents: list('showAgents'),
    setShowTrajectory: list('showTrajectory'),
  };
}
