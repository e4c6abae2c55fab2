// A conversation as a thread of blocks, and how each live event of the agent changes it. The
// index finds a streamed part's block again, so an update replaces one block instead of rebuilding.
import type { ArtifactRef } from '../core/fileKinds';
import { artifactFromToolCall, presentationFromToolCall } from './toolArtifacts';
import type { Usage } from '../core/agentRecords';
import type { AgentEvent } from './agentConnection';
import { splitReview, type ReviewerBlock } from './reviewParser';
import { toolBlock, type BlockStatus, type ToolCallBlock } from './toolBlock';

export type { BlockStatus, ToolCallBlock } from './toolBlock';
export { OUTPUT_LIMIT } from './toolBlock';

export type Block =
  | { kind: 'user'; text: string; messageID?: string }
  | {
      kind: 'agent';
      markdown: string;
      messageID?: string;
      created?: number;
      completed?: number;
      usage?: Usage;
    }
  | { kind: 'reasoning'; text: string }
  | ToolCallBlock
  | ArtifactRef
  | ReviewerBlock
  | { kind: 'compaction'; auto: boolean; overflow?: true; at?: number }
  | {
      kind: 'status-line';
      text: string;
      tone: 'done' | 'error' | 'review';
      divider?: true;
      /** Offers to load the history again. */
      retry?: true;
      /** A failed turn: offers to send its prompt again in its place. */
      resend?: { messageID: string; text: string };
      /** A stall warning, by its key: offers to keep waiting or to stop the turn. */
      stall?: { key: string };
    }
  | {
      kind: 'history-repair';
      reason?: string;
      tool?: string;
      target?: { messageID: string; text: string };
      drops?: number;
    };

export interface Thread {
  blocks: Block[];
  index: Record<string, number>;
  loaded: boolean;
  historyError?: string;
}

export interface EventOptions {
  /** The shown text of the line that ends a finished turn. */
  doneText: string;
  /** The turn runs a command the user typed. */
  shellTurn?: boolean;
  now?: () => number;
}

export const emptyThread = (): Thread => ({ blocks: [], index: {}, loaded: false });

export function appendBlock(thread: Thread, block: Block): Thread {
  return { ...thread, blocks: [...thread.blocks, block] };
}

/** The thread without the blocks `drop` picks; keys of the blocks after them follow them. */
export function withoutBlocks(thread: Thread, drop: (block: Block) => boolean): Thread {
  const removedBefore: number[] = [];
  const blocks: Block[] = [];
  let removed = 0;
  for (const block of thread.blocks) {
    removedBefore.push(removed);
    if (drop(block)) removed += 1;
    else blocks.push(block);
  }
  if (removed === 0) return thread;
  const index: Record<string, number> = {};
  for (const [key, at] of Object.entries(thread.index)) {
    const block = thread.blocks[at];
    if (block === undefined || !drop(block)) index[key] = at - (removedBefore[at] ?? removed);
  }
  return { ...thread, blocks, index };
}

/** The prompt a failed turn answered, to send again; none when it is not stored yet. */
export function lastPrompt(
  blocks: readonly Block[],
): { messageID: string; text: string } | undefined {
  for (let at = blocks.length - 1; at >= 0; at--) {
    const block = blocks[at]!;
    if (block.kind !== 'user') continue;
    return block.messageID === undefined
      ? undefined
      : { messageID: block.messageID, text: block.text };
  }
  return undefined;
}

/** Replaces the block under `key`, or appends it and remembers where. */
function putBlock(thread: Thread, key: string, block: Block): Thread {
  const at = thread.index[key];
  if (at !== undefined && at < thread.blocks.length) {
    const blocks = thread.blocks.slice();
    blocks[at] = block;
    return { ...thread, blocks };
  }
  return {
    ...thread,
    blocks: [...thread.blocks, block],
    index: { ...thread.index, [key]: thread.blocks.length },
  };
}

function blockAt(thread: Thread, key: string): Block | undefined {
  const at = thread.index[key];
  return at === undefined ? undefined : thread.blocks[at];
}

const NO_BLOCK_TOOL = /question|permission|todo/i;

/** Questions, permissions and to-do lists are shown elsewhere, not as tool calls. */
export function makesNoBlock(tool: string): boolean {
  return NO_BLOCK_TOOL.test(tool) || tool.toLowerCase() === 'ask';
}

function textUpdated(thread: Thread, event: Extract<AgentEvent, { type: 'text.updated' }>) {
  const key = `text:${event.partId}`;
  const { text, review } = splitReview(event.text);
  const old = blockAt(thread, key);
  let changed = thread;
  if (old?.kind === 'agent') {
    changed = putBlock(thread, key, {
      ...old,
      markdown: text,
      ...(event.messageID !== undefined ? { messageID: event.messageID } : {}),
    });
  } else if (text !== '') {
    changed = putBlock(thread, key, {
      kind: 'agent',
      markdown: text,
      ...(event.messageID !== undefined ? { messageID: event.messageID } : {}),
    });
  }
  return review ? putBlock(changed, `review:${event.partId}`, review) : changed;
}

/**
 * A user message as it arrives: drawn once, where it arrives, unless a block already shows it
 * (this client's own prompt, which took the message's id when the server stored it).
 */
function userText(thread: Thread, event: Extract<AgentEvent, { type: 'user.text' }>): Thread {
  const key = `user:${event.messageID}`;
  const drawn = blockAt(thread, key);
  if (
    drawn === undefined &&
    thread.blocks.some((b) => b.kind === 'user' && b.messageID === event.messageID)
  )
    return thread;
  if (event.text === '')
    return drawn === undefined ? thread : withoutBlocks(thread, (block) => block === drawn);
  return putBlock(thread, key, { kind: 'user', text: event.text, messageID: event.messageID });
}

export function threadFromEvent(thread: Thread, event: AgentEvent, options: EventOptions): Thread {
  switch (event.type) {
    case 'text.updated':
      return textUpdated(thread, event);
    case 'user.text':
      return userText(thread, event);
    case 'reasoning.updated':
      return putBlock(thread, `reasoning:${event.partId}`, { kind: 'reasoning', text: event.text });
    case 'tool.updated': {
      if (makesNoBlock(event.tool)) return thread;
      const key = `tool:${event.callId}`;
      const old = blockAt(thread, key);
      let changed = putBlock(
        thread,
        key,
        toolBlock(event, old?.kind === 'tool-call' ? old : undefined, {
          shellTurn: options.shellTurn,
        }),
      );
      const artifact = artifactFromToolCall(event);
      if (artifact) changed = putBlock(changed, `artifact:${artifact.path}`, artifact);
      const presented = presentationFromToolCall(event);
      if (presented) changed = putBlock(changed, `presentation:${event.callId}`, presented.ref);
      return changed;
    }
    case 'session.compacted':
      return appendBlock(thread, {
        kind: 'compaction',
        auto: event.auto,
        ...(event.overflow ? { overflow: true as const } : {}),
        at: (options.now ?? Date.now)(),
      });
    case 'message.usage': {
      if (!thread.blocks.some((b) => b.kind === 'agent' && b.messageID === event.messageID))
        return thread;
      const blocks = thread.blocks.map((block) =>
        block.kind === 'agent' && block.messageID === event.messageID
          ? {
              ...block,
              usage: event.usage,
              ...(event.created !== undefined ? { created: event.created } : {}),
              ...(event.completed !== undefined ? { completed: event.completed } : {}),
            }
          : block,
      );
      return { ...thread, blocks };
    }
    case 'session.idle': {
      const last = thread.blocks.at(-1);
      if (
        last?.kind === 'status-line' &&
        last.stall === undefined &&
        (last.tone === 'done' || last.tone === 'error')
      )
        return thread;
      return appendBlock(thread, { kind: 'status-line', text: options.doneText, tone: 'done' });
    }
    default:
      return thread;
  }
}

/** Tool calls in `from` take the status `to`; the rest of the thread is kept. */
export function withToolStatus(thread: Thread, from: BlockStatus[], to: BlockStatus): Thread {
  if (!thread.blocks.some((block) => block.kind === 'tool-call' && from.includes(block.status)))
    return thread;
  const blocks = thread.blocks.map((block) =>
    block.kind === 'tool-call' && from.includes(block.status) ? { ...block, status: to } : block,
  );
  return { ...thread, blocks };
}

/** The latest running or pending tool call waits for the user's approval. */
export function markWaitingApproval(thread: Thread): Thread {
  for (let at = thread.blocks.length - 1; at >= 0; at--) {
    const block = thread.blocks[at]!;
    if (block.kind === 'tool-call' && (block.status === 'running' || block.status === 'pending')) {
      const blocks = thread.blocks.slice();
      blocks[at] = { ...block, status: 'waiting-approval' };
      return { ...thread, blocks };
    }
  }
  return thread;
}

/** The file blocks that follow a finished tool call: the file it wrote and the file it presented. */
export function fileBlocksOfToolCall(call: Parameters<typeof artifactFromToolCall>[0]): Block[] {
  const blocks: Block[] = [];
  const artifact = artifactFromToolCall(call);
  if (artifact) blocks.push(artifact);
  const presented = presentationFromToolCall({ ...call, callId: '' });
  if (presented) blocks.push(presented.ref);
  return blocks;
}

export interface WorkingTexts {
  writing: string;
  working: string;
}

/** What a running turn is doing now, from the latest block that tells. */
export function workingLabel(blocks: readonly Block[], texts: WorkingTexts): string {
  for (let at = blocks.length - 1; at >= 0; at--) {
    const block = blocks[at]!;
    if (block.kind === 'tool-call') return block.title;
    if (block.kind === 'agent') return texts.writing;
    if (block.kind === 'user') break;
  }
  return texts.working;
}
