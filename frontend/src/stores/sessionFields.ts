// The fields of the session store that its conversation, draft and catalogue parts share, and what
// every part is handed: a view of the store and the back end's workspace commands.
import type { RetryAction } from '../agent/agentConnection';
import type { ConnectionFields } from '../agent/connectionTypes';
import type {
  CommandRecord,
  PendingPermission,
  PendingQuestion,
  Provider,
  SessionSummary,
} from '../core/agentRecords';
import type { AgentMode } from '../agent/threadHistory';
import type { Thread } from '../agent/threadBlocks';
import type { ArtifactRef } from '../core/layoutTree';

/** What a conversation's side panel shows: one file, and which lists are open. */
export interface SidePanel {
  artifact: ArtifactRef | null;
  showFiles: boolean;
  showRuns: boolean;
  showAgents: boolean;
  showTrajectory: boolean;
}
export type Flags = Record<string, true>;

export interface RetryNotice {
  attempt: number;
  message: string;
  action?: RetryAction;
}

export const DRAFT_KEY = 'draft';

/** The draft of a conversation pane that shows no session yet. */
export const paneDraftKey = (leafId: string) => `draft:${leafId}`;

export interface ConversationFields {
  sessions: SessionSummary[];
  sessionsStatus: 'idle' | 'loading' | 'ready' | 'error';
  /** Child session → its parent (sub-agents). */
  sessionParents: Record<string, string>;
  /** Sessions of the agent server that an external agent runtime does not know: shown read-only. */
  readOnlySessions: Flags;
  currentId: string | null;
  threads: Record<string, Thread>;
  /** Draft key → the folder its session will be created in. */
  draftWorkspaces: Record<string, string>;
  sending: boolean;
  sendingSessions: Flags;
  runningSessions: Flags;
  shellTurns: Flags;
  stepCounts: Record<string, number>;
  /** The runtime's last report that it is retrying a session's request. */
  retryNotices: Record<string, RetryNotice>;
  compactingSessions: Flags;
  questions: PendingQuestion[];
  permissions: PendingPermission[];
  sessionAgents: Record<string, AgentMode>;
  /** Key → the side panel beside that conversation. */
  panes: Record<string, SidePanel>;
  sessionModels: Record<string, string>;
  sessionVariants: Record<string, string>;
  /** The variant new conversations start with, or null for the model's own default. */
  reasoningVariant: string | null;
}

export interface CatalogFields {
  providers: Provider[];
  agentModels: Record<string, string>;
  agentVariants: Record<string, string>;
  skills: unknown[];
  agents: unknown[];
  catalogAgents: unknown[];
  commands: CommandRecord[];
}

export type SessionView = ConversationFields &
  CatalogFields &
  Pick<
    ConnectionFields,
    | 'status'
    | 'workspace'
    | 'webWorkspace'
    | 'switching'
    | 'modelSwitching'
    | 'runtimeStartedAt'
    | 'error'
    | 'defaultModel'
  > &
  Partial<Pick<ConnectionFields, 'runtimeKind'>>;

/** The back end's workspace commands (and, in browser mode, the gateway's answers). */
export interface WorkspaceBackend {
  setWorkspace: (path: string, ifMissing?: 'create' | 'fail') => Promise<unknown>;
  newDatedWorkspace: (name: string) => Promise<unknown>;
  kernelReset: () => Promise<unknown>;
  markSession: (sessionId: string) => Promise<unknown>;
  workspaceBase: () => Promise<string | null>;
  whoami: () => Promise<{ directory?: string | null; chat_directory?: string | null } | null>;
}

export interface StoreAccess {
  get: () => SessionView;
  set: (fields: Partial<SessionView>) => void;
}

export function without<T>(map: Record<string, T>, key: string): Record<string, T> {
  if (!(key in map)) return map;
  const copy = { ...map };
  delete copy[key];
  return copy;
}

const two = (value: number) => String(value).padStart(2, '0');

/** A dated folder's name for a local time: 2025-03-07-0905. */
export function datedName(time: Date): string {
  return [
    String(time.getFullYear()).padStart(4, '0'),
    two(time.getMonth() + 1),
    two(time.getDate()),
    two(time.getHours()) + two(time.getMinutes()),
  ].join('-');
}
