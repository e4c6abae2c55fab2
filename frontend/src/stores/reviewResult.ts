// Where a review's result goes: after the reviewed turn, attached to its last assistant message,
// under a part id that sorts after what the server already holds.
import type { MessageRecord } from '../core/agentRecords';
import type { ReviewerBlock } from '../agent/reviewParser';
import type { Thread } from '../agent/threadBlocks';

export const NO_CHECKPOINT = 'The completed checkpoint has no assistant message id';

/** A part id that sorts after the parts the server made before now, and names the fork. */
export function resultPartId(now: number, forkId: string): string {
  const time = (now * 4096).toString(16).padStart(12, '0').slice(-12);
  const fork = forkId
    .replace(/[^A-Za-z0-9]/g, '')
    .slice(-14)
    .padStart(14, '0');
  return `prt_${time}${fork}`;
}

export function resultText(block: ReviewerBlock): string {
  return '```review\n' + JSON.stringify({ findings: block.findings, note: block.note }) + '\n```';
}

/** The thread with the result placed before the first user message after the reviewed turn. */
export function withResult(
  thread: Thread,
  block: ReviewerBlock,
  userMessageID: string | undefined,
  partId: string,
): Thread {
  const reviewed =
    userMessageID === undefined
      ? -1
      : thread.blocks.findIndex((b) => b.kind === 'user' && b.messageID === userMessageID);
  const nextUser =
    reviewed < 0 ? -1 : thread.blocks.findIndex((b, at) => at > reviewed && b.kind === 'user');
  const at = nextUser < 0 ? thread.blocks.length : nextUser;
  const index: Record<string, number> = {};
  for (const [key, position] of Object.entries(thread.index))
    index[key] = position >= at ? position + 1 : position;
  index[`review:${partId}`] = at;
  return {
    ...thread,
    blocks: [...thread.blocks.slice(0, at), block, ...thread.blocks.slice(at)],
    index,
  };
}

function lastIndex<T>(list: readonly T[], test: (item: T) => boolean, before = list.length) {
  for (let at = before - 1; at >= 0; at--) if (test(list[at]!)) return at;
  return -1;
}

export function lastReviewerBlock(thread: Thread | undefined): ReviewerBlock | undefined {
  const blocks = thread?.blocks ?? [];
  const found = blocks[lastIndex(blocks, (block) => block.kind === 'reviewer')];
  return found?.kind === 'reviewer' ? found : undefined;
}

export interface ReviewedTurn {
  /** The reviewed turn's last assistant message: the result is attached to it. */
  checkpoint: string;
  /** Where the fork is cut: the first message after the checkpoint, if any. */
  forkPoint: string | undefined;
  /** The user message that started the reviewed turn: the result is shown after its turn. */
  userMessageID: string | undefined;
}

export function reviewedTurn(messages: readonly MessageRecord[]): ReviewedTurn {
  const checkpointAt = lastIndex(messages, (m) => m.role === 'assistant' && m.id !== '');
  if (checkpointAt < 0) throw new Error(NO_CHECKPOINT);
  const checkpoint = messages[checkpointAt]!.id;
  const forkPoint = messages.slice(checkpointAt + 1).find((m) => m.id !== '')?.id;
  const userMessageID =
    messages[lastIndex(messages, (m) => m.role === 'user' && m.id !== '', checkpointAt)]?.id;
  return { checkpoint, forkPoint, userMessageID };
}
