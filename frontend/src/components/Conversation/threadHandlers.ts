// What a thread's reader can do to its conversation, handed down to every card.
import type { ArtifactRef, Finding } from './threadModel';

export interface ThreadHandlers {
  onArtifactOpen?: (artifact: ArtifactRef) => void;
  onEditMessage?: (messageID: string, text: string) => void;
  onRevertMessage?: (messageID: string, text: string) => void;
  onOpenSubagent?: (childSessionId: string) => void;
  onStallAction?: (key: string, action: 'keep-waiting' | 'stop') => void;
  onRetryHistory?: () => void;
  onRecheckReview?: (open: Finding[]) => void;
}
