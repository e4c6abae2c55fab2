// Rebuilds a session's history from the updates an agent streams while it loads the session.

export interface ReplayPart {
  type: 'text' | 'reasoning' | 'tool';
  text?: string;
  tool?: string;
  state?: Record<string, unknown>;
}

export interface ReplayMessage {
  id?: string;
  role: 'user' | 'assistant';
  parts: ReplayPart[];
  completed?: number;
}

type Update = Record<string, unknown>;

const chunkText = (update: Update) => {
  const content = update.content as { text?: unknown } | undefined;
  return typeof content?.text === 'string' ? content.text : '';
};

export function toolStatusOf(status: unknown): string {
  if (status === 'completed') return 'success';
  if (status === 'failed') return 'failed';
  if (status === 'pending') return 'pending';
  return 'running';
}

/** A tool call's text output: each content element's text, joined by line breaks. */
export function toolOutput(content: unknown): string | undefined {
  if (!Array.isArray(content)) return undefined;
  const texts = content
    .map((element: unknown) => {
      const entry = (element ?? {}) as { content?: { text?: unknown }; text?: unknown };
      if (typeof entry.content?.text === 'string') return entry.content.text;
      return typeof entry.text === 'string' ? entry.text : '';
    })
    .filter((text) => text !== '');
  return texts.length ? texts.join('\n') : undefined;
}

export class AcpReplay {
  readonly messages: ReplayMessage[] = [];
  private user: ReplayMessage | null = null;
  private assistant: ReplayMessage | null = null;
  private parts = new Map<string, ReplayPart>();

  add(update: Update): void {
    const kind = update.sessionUpdate;
    const messageId = typeof update.messageId === 'string' ? update.messageId : undefined;
    if (kind === 'user_message_chunk') {
      const part = this.user?.parts[0];
      if (this.user && part && (messageId === undefined || messageId === this.user.id)) {
        part.text = (part.text ?? '') + chunkText(update);
        return;
      }
      this.user = {
        ...(messageId ? { id: messageId } : {}),
        role: 'user',
        parts: [{ type: 'text', text: chunkText(update) }],
      };
      this.messages.push(this.user);
      this.assistant = null;
      this.parts = new Map();
      return;
    }
    if (kind === 'agent_message_chunk' || kind === 'agent_thought_chunk') {
      const type = kind === 'agent_message_chunk' ? 'text' : 'reasoning';
      const part = this.part(`${type}:${messageId ?? '@'}`, () => ({ type, text: '' }));
      part.text = (part.text ?? '') + chunkText(update);
      return;
    }
    if (
      (kind === 'tool_call' || kind === 'tool_call_update') &&
      typeof update.toolCallId === 'string'
    ) {
      const named = update.kind ?? update.title;
      const part = this.part(`tool:${update.toolCallId}`, () => ({
        type: 'tool',
        tool: typeof named === 'string' ? named : 'tool',
        state: {},
      }));
      if (typeof update.kind === 'string') part.tool = update.kind;
      const state = (part.state ??= {});
      if (update.status !== undefined) {
        const status = update.status;
        state.status =
          status === 'failed' ? 'error' : status === 'in_progress' ? 'running' : status;
      }
      if (update.title !== undefined) state.title = update.title;
      if (update.rawInput !== undefined) state.input = update.rawInput;
      const output = toolOutput(update.content);
      if (output !== undefined) state.output = output;
    }
  }

  finish(at: number): ReplayMessage[] {
    for (const message of this.messages) message.completed = at;
    return this.messages;
  }

  private part(key: string, make: () => ReplayPart): ReplayPart {
    if (!this.assistant) {
      this.assistant = { role: 'assistant', parts: [] };
      this.messages.push(this.assistant);
      this.user = null;
    }
    let part = this.parts.get(key);
    if (!part) {
      part = make();
      this.parts.set(key, part);
      this.assistant.parts.push(part);
    }
    return part;
  }
}
