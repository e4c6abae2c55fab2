// What a host hands the composer; its parts read their share.
import type { AgentMode } from '../../agent/threadHistory';
import type { ConversationChoice } from './composerDraft';
import type { CommandEntry } from './composerText';

export interface ComposerProps {
  onSend?: (text: string, files?: string[]) => void;
  onRunShell?: (command: string) => void;
  onRunCommand?: (name: string, args: string) => void;
  commands?: CommandEntry[];
  disabled?: boolean;
  working?: boolean;
  onStop?: () => void;
  placeholder?: string;
  approvalMode?: 'approve' | 'full';
  onApprovalModeChange?: (mode: 'approve' | 'full') => void;
  onCompactContext?: () => void;
  compacting?: boolean;
  draftKey: string;
  chat?: boolean;
  /** Past conversations for "#" references, newest first, without the current one. */
  conversations?: ConversationChoice[];
  /** The quoted form of a referenced conversation, or null when it has nothing to quote. */
  loadQuote?: (conversation: ConversationChoice) => Promise<string | null>;
  /** The folder whose files "@" lists. */
  sessionDir?: string | null;
  onInteract?: () => void;
  acceptsHandoff?: boolean;
  agentMode?: AgentMode;
  onAgentModeChange?: (mode: AgentMode) => void;
  showModelPicker?: boolean;
  /** The conversation key a chosen model is pinned to. */
  modelSessionId?: string;
  /** The draft's folder chip, for a draft without a session. */
  showWorkspaceChip?: boolean;
}
