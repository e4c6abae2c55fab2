// The session store's whole state, and what each of its parts is made with.
import type { AgentServerClient } from '../agent/agentServerClient';
import type { ConnectionFields, ConnectionLoop } from '../agent/connectionTypes';
import type { ConversationOps } from './conversationTypes';
import type { DraftOps } from './draftWorkspaces';
import type { ProjectFields, ProjectOps } from './projects';
import type { SessionView } from './sessionFields';
import type { SidePanelOps } from './sidePanels';
import type { SkillInstallResult } from './skillInstall';

export type SessionState = ConnectionFields &
  SessionView &
  ProjectFields &
  ConversationOps &
  DraftOps &
  ProjectOps &
  SidePanelOps & {
    loadCatalog: () => Promise<void>;
    refreshAgentModels: () => Promise<void>;
    /** The connected agent-server client, for screens that page through the server's lists. */
    agentClient: () => AgentServerClient | null;
    /** The developer tools found on this computer. */
    tools: unknown[];
    detectTools: () => Promise<void>;
    /** Keeps one extra client streaming each of these folders (the panes on screen). */
    syncPaneStreams: (folders: readonly string[]) => void;
    installSkill: (text: string) => Promise<SkillInstallResult | null>;
  } & Omit<ConnectionLoop, 'client' | 'lastModelChoice'>;

/** What every part of the session store shares. */
export interface SessionContext {
  get: () => SessionState;
  set: (fields: Partial<SessionState>) => void;
  log: (line: string) => void;
  mode: { desktop: boolean; browserMode: boolean };
  sleep: (ms: number) => Promise<void>;
}
