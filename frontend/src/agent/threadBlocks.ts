// A conversation as a thread of blocks, and how each live event of the agent changes it. The
// index finds a streamed part's block again, so an update replaces one block instead of rebuilding.
import type { AgentEvent, ToolStatus } from './agentConnection';
import { asObject, asText } from './jsonShape';

export type BlockStatus = ToolStatus | 'pending' | 'waiting-approval';

export type Block =
  | { kind: 'user'; text: string; messageID?: string }
  | { kind: 'agent'; markdown: string; messageID?: string }
  | { kind: 'reasoning'; text: string }
  | {
      kind: 'tool-call';
      title: string;
      status: BlockStatus;
      tool: string;
      command?: string;
      filePath?: string;
      output?: string;
      startedAt?: number;
      endedAt?: number;
    }
  | { kind: 'compaction'; auto: boolean; overflow?: true; at?: number }
  | {
      kind: 'status-line';
      text: string;
      tone: 'done' | 'error' | 'review';
      divider?: true;
      /** Offers to load the history again. */
      retry?: true;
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

export const OUTPUT_LIMIT = 64000;

export const emptyThread = (): Thread => ({ blocks: [], index: {}, loaded: false });

export function appendBlock(thread: Thread, block: Block): Thread {
  return { ...thread, blocks: [...thread.blocks, block] };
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

/** Each line keeps what follows its last carriage return, as a terminal would show it. */
function terminalText(text: string): string {
  return text
    .split('\n')
    .map((line) => line.slice(line.lastIndexOf('\r') + 1))
    .join('\n');
}

function keptOutput(output: string | undefined): string | undefined {
  if (output === undefined || output.trim() === '') return undefined;
  const shown = terminalText(output);
  const cut = shown.length > OUTPUT_LIMIT ? '…' + shown.slice(-OUTPUT_LIMIT) : shown;
  return cut.trimEnd();
}

const NO_BLOCK_TOOL = /question|permission|todo/i;

/** Questions, permissions and to-do lists are shown elsewhere, not as tool calls. */
export function makesNoBlock(tool: string): boolean {
  return NO_BLOCK_TOOL.test(tool) || tool.toLowerCase() === 'ask';
}

export function toolBlock(
  event: Extract<AgentEvent, { type: 'tool.updated' }>,
  old?: Block,
): Block {
  const input = asObject(event.input) ?? {};
  const command = asText(input.command);
  const filePath = asText(input.filePath) ?? asText(input.path);
  const title = event.title?.trim() || command?.trim() || filePath?.trim() || event.tool || 'tool';
  const previous = old?.kind === 'tool-call' ? old : undefined;
  const output = keptOutput(event.output);
  const startedAt = event.startedAt ?? previous?.startedAt;
  const endedAt = event.endedAt ?? previous?.endedAt;
  return {
    kind: 'tool-call',
    title,
    status: event.status,
    tool: event.tool,
    ...(command !== undefined ? { command } : {}),
    ...(filePath !== undefined ? { filePath } : {}),
    ...(output !== undefined ? { output } : {}),
    ...(startedAt !== undefined ? { startedAt } : {}),
    ...(endedAt !== undefined ? { endedAt } : {}),
  };
}

/** `doneText` is the shown text of the line that ends a finished turn. */
export function threadFromEvent(thread: Thread, event: AgentEvent, doneText: string): Thread {
  switch (event.type) {
    case 'text.updated': {
      const key = `text:${event.partId}`;
      if (thread.index[key] === undefined && event.text === '') return thread;
      const messageID = event.messageID ?? undefined;
      return putBlock(thread, key, {
        kind: 'agent',
        markdown: event.text,
        ...(messageID !== undefined ? { messageID } : {}),
      });
    }
    case 'reasoning.updated':
      return putBlock(thread, `reasoning:${event.partId}`, { kind: 'reasoning', text: event.text });
    case 'tool.updated': {
      if (makesNoBlock(event.tool)) return thread;
      const key = `tool:${event.callId}`;
      const at = thread.index[key];
      return putBlock(
        thread,
        key,
        toolBlock(event, at === undefined ? undefined : thread.blocks[at]),
      );
    }
    case 'session.idle': {
      const last = thread.blocks.at(-1);
      if (last?.kind === 'status-line' && (last.tone === 'done' || last.tone === 'error'))
        return thread;
      return appendBlock(thread, { kind: 'status-line', text: doneText, tone: 'done' });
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
