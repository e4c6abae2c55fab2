// What the conversations of the session store are made of: the operations they offer, the agent
// server calls they make, the texts they show, and the dependencies they are built over.
import type { AgentEvent } from '../agent/agentConnection';
import type { Attachment, ReadFile } from '../agent/attachments';
import type { AgentServerClient } from '../agent/agentServerClient';
import type { AgentMode } from '../agent/threadHistory';
import type { PresentedArtifact } from '../agent/toolArtifacts';
import type { StoreAccess, WorkspaceBackend } from './sessionFields';

export type PermissionReply = 'once' | 'always' | 'reject';

export interface ConversationOps {
  refreshSessions: () => Promise<void>;
  openSession: (id: string) => Promise<void>;
  loadHistory: (id: string) => Promise<void>;
  reconcileRunning: () => Promise<void>;
  renameSession: (id: string, title: string) => Promise<boolean>;
  moveSessionToWorkspace: (id: string, folder: string) => Promise<boolean>;
  setSessionArchived: (id: string, archived: boolean) => Promise<boolean>;
  deleteSession: (id: string) => Promise<void>;
  sendPrompt: (
    text: string,
    sessionId?: string,
    draftKey?: string,
    attachments?: Attachment[],
  ) => Promise<string | null>;
  runShell: (command: string, sessionId?: string, draftKey?: string) => Promise<void>;
  runCommand: (name: string, args: string, sessionId?: string, draftKey?: string) => Promise<void>;
  revertMessage: (messageID: string, sessionId?: string) => Promise<boolean>;
  editMessage: (messageID: string, text: string, sessionId?: string) => Promise<void>;
  compactContext: (sessionId?: string) => Promise<void>;
  interrupt: (sessionId?: string) => Promise<void>;
  answerQuestion: (requestId: string, answers: string[][]) => Promise<void>;
  rejectQuestion: (requestId: string) => Promise<void>;
  replyPermission: (requestId: string, reply: PermissionReply) => Promise<void>;
  setSessionModel: (key: string, model: string) => void;
  clearSessionModel: (key: string) => void;
  setSessionVariant: (key: string, variant: string) => void;
  setReasoningVariant: (variant: string | null) => void;
  setAgentMode: (mode: AgentMode, key?: string) => void;
}

export type TurnClient = Pick<
  AgentServerClient,
  | 'createSession'
  | 'sendPrompt'
  | 'abortSession'
  | 'replyPermission'
  | 'listSessions'
  | 'getMessages'
  | 'listQuestions'
  | 'listPermissions'
  | 'renameSession'
  | 'moveSession'
  | 'setSessionArchived'
  | 'deleteSession'
  | 'runShell'
  | 'runCommand'
  | 'revert'
  | 'compactSession'
  | 'answerQuestion'
  | 'rejectQuestion'
  | 'forkSession'
  | 'appendTextPart'
>;

export interface ConversationTexts {
  interrupted: string;
  done: string;
  unfinished: string;
  sendFailed: (message: string) => string;
  loadFailed: (message: string) => string;
  compactWhileRunning: string;
  compactFailed: string;
  compacted: string;
  imagesUnsent: (names: string) => string;
  deviceRevoked: string;
  /** The abort of a Stop was not answered in time; the turn was ended here. */
  stopUnanswered: string;
}

export interface ConversationDeps extends StoreAccess {
  client: () => TurnClient | null;
  /** The extra client streaming a folder other than the workspace, when one is open. */
  streamClient?: (folder: string) => TurnClient | null;
  /** How many extra clients stream other folders. */
  streamCount?: () => number;
  /**
   * With an external agent as the runtime: the agent-server client kept beside it, whose
   * sessions the agent does not know are shown read-only.
   */
  besideClient?: () => TurnClient | null;
  /**
   * In a browser, the folders of the projects, each listed by naming it: a request that names no
   * folder is the desktop's active project's.
   */
  projectFolders?: () => Promise<string[]>;
  /** Signs the computer out of the maker's service, with the notice the sign-in screen shows. */
  signOut?: (notice: string) => void;
  /** Asks the ssh session store to connect to a host the agent is about to use. */
  sshConnect?: (host: string) => void;
  /** The conversation's remembered scroll position moves from one key to another. */
  carryScroll?: (from: string, to: string) => void;
  /** Shows a file the agent presented in a panel of the session's Screen, or a new Screen. */
  presentArtifact?: (sessionId: string, presented: PresentedArtifact) => void;
  mode: { desktop: boolean; browserMode: boolean };
  backend: Pick<WorkspaceBackend, 'setWorkspace' | 'kernelReset' | 'markSession'>;
  connectRetry: () => Promise<boolean>;
  /** Moves the runtime to a draft's folder before its first turn; throws when it could not. */
  enterDraftFolder: (key: string) => Promise<void>;
  /** The catalogue load in progress, if any: histories wait for its slash commands. */
  catalogLoading: () => Promise<void> | null;
  /** Runs "/new" and "/clear": a fresh draft in the same folder. */
  startDraftInCurrentWorkspace: (key: string) => void;
  showError: (text: string) => void;
  showSuccess: (text: string) => void;
  /** Reads an attached workspace file. */
  readFile: ReadFile;
  saveReasoningVariant: (variant: string | null) => void;
  /** Writes the per-conversation model and variant choices to local storage. */
  saveChoices: (models: Record<string, string>, variants: Record<string, string>) => void;
  /**
   * Events of a background review still running, and the server's echo of a stored review
   * result: neither marks a conversation running.
   */
  quietEvent?: (event: AgentEvent) => boolean;
  /** A background review still running: its failure ends the review, not a turn. */
  isRunningReview?: (sessionId: string) => boolean;
  /** A deleted conversation's background review stops. */
  onDeleted?: (sessionId: string) => void;
  log: (line: string) => void;
  errorText: (error: unknown) => string;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
  text: ConversationTexts;
}
