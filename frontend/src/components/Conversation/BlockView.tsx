// One block of a thread drawn as the card of its kind.
import { AgentMessage } from './AgentMessage';
import { ArtifactCard } from './ArtifactCard';
import { CompactionNotice } from './CompactionNotice';
import { FindingsCard } from './FindingsCard';
import { InlineArtifact, isInlineArtifact, isNotebook } from './InlineArtifact';
import { RepairCard } from './RepairCard';
import { StatusLine } from './StatusLine';
import type { ThreadHandlers } from './threadHandlers';
import type { ArtifactRef, ViewBlock } from './threadModel';
import { WaitingCall } from './ToolCalls';
import { UserMessage } from './UserMessage';

export interface DrawProps {
  handlers?: ThreadHandlers;
  contextLimit: number;
  reviewBusy: boolean;
  workspaceDirectory: string | null;
}

export function BlockView({
  block,
  handlers,
  contextLimit,
  reviewBusy,
  workspaceDirectory,
}: DrawProps & { block: ViewBlock }) {
  switch (block.kind) {
    case 'user':
      return <UserMessage block={block} handlers={handlers} />;
    case 'agent':
      return <AgentMessage block={block} handlers={handlers} contextLimit={contextLimit} />;
    case 'tool-call':
      return <WaitingCall call={block} />;
    case 'reviewer':
      return <FindingsCard block={block} onRecheck={handlers?.onRecheckReview} busy={reviewBusy} />;
    case 'artifact': {
      const artifact: ArtifactRef = { ...block, kind: 'artifact' };
      // A notebook presented inline has its own button in the pane's title bar instead.
      if (isInlineArtifact(artifact))
        return isNotebook(artifact) ? null : (
          <InlineArtifact artifact={artifact} workspaceDirectory={workspaceDirectory} />
        );
      return <ArtifactCard artifact={artifact} onOpen={handlers?.onArtifactOpen} />;
    }
    case 'compaction':
      return <CompactionNotice block={block} />;
    case 'history-repair':
      return <RepairCard block={block} onRevert={handlers?.onRevertMessage} />;
    case 'status-line':
      return <StatusLine block={block} handlers={handlers} />;
    default:
      return null;
  }
}
