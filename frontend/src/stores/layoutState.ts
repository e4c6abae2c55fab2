// The screens of the work area as the views see them, and what can be done to them.
import type { Group } from '../core/layoutGroups';
import type {
  ArtifactRef,
  Edge,
  LayoutNode,
  PaneContent,
  SplitDir,
  TerminalAgent,
} from '../core/layoutTree';

export type ArtifactTarget = 'current-screen' | 'new-screen' | 'new-session';

export interface LayoutState {
  groups: Group[];
  activeGroupId: string;
  tree: LayoutNode | null;
  focusedLeafId: string | null;
  zoomedLeafId: string | null;
  ephemeralGroupId: string | null;

  openSessionEphemeral: (sessionId: string, projectId?: string) => void;
  pinEphemeral: () => void;
  addGroup: (content?: PaneContent) => string;
  openInNewGroup: (sessionId: string | null, projectId?: string) => string;
  closeGroup: (groupId: string) => void;
  renameGroup: (groupId: string, name: string) => void;
  setActiveGroup: (groupId: string) => void;
  setActiveProject: (projectId: string) => void;
  reconcileProjects: (known: Set<string>, infer: (group: Group) => string, strict: boolean) => void;
  releaseProject: (projectId: string) => void;
  recordTerminal: (
    leafId: string,
    probe: { cwd?: string; agent?: Omit<TerminalAgent, 'running'> },
  ) => void;
  split: (dir: SplitDir, sessionId: string | null) => string | null;
  showDocumentPane: (content: PaneContent) => string;
  renamePane: (leafId: string, name: string) => void;
  openContentPane: (content: PaneContent, dir?: SplitDir) => string;
  dockSession: (targetId: string, edge: Edge, sessionId: string | null) => string | null;
  presentArtifact: (
    sessionId: string,
    artifact: ArtifactRef,
    placement?: 'right' | 'bottom',
    target?: ArtifactTarget,
  ) => string | null;
  moveLeaf: (leafId: string, targetId: string, edge: Edge) => void;
  moveLeafToActiveGroup: (leafId: string, targetId: string, edge: Edge) => void;
  closeFocused: () => void;
  closePane: (leafId: string) => void;
  focusLeaf: (leafId: string) => void;
  focusAdjacent: (dir: 'prev' | 'next') => void;
  setSplitSizes: (splitId: string, sizes: number[]) => void;
  bindSession: (leafId: string, sessionId: string | null) => void;
  setLeafZoom: (leafId: string, zoom: number) => void;
  toggleZoom: (leafId?: string) => void;
  reset: (sessionId: string | null) => void;
  pruneSessions: (known: Set<string>) => void;
}
