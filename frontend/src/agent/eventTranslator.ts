// The agent server's events in the front end's own vocabulary. One translator per connection: the
// streams in flight and the turn costs it keeps belong to that server's sessions only.
import type { AgentEvent, QuestionItem, RetryAction, ToolStatus } from './agentConnection';
import {
  asList,
  asObject,
  asText,
  finiteNumber,
  nonEmptyText,
  objectOrEmpty,
  type JsonObject,
} from '../core/jsonShape';
import { errorFirstLine, pendingPermission, usageOf } from '../core/agentRecords';

interface PartStream {
  sessionId: string;
  text: string;
  messageId?: string;
}

interface UserMessage {
  sessionId: string;
  texts: Map<string, string>;
  /** The runtime wrote part of it: a command the user ran, not a prompt. */
  synthetic: boolean;
}

const TOOL_STATUS: Record<string, ToolStatus> = {
  running: 'running',
  completed: 'success',
  error: 'failed',
};

const RETRY_ACTION_FIELDS = ['provider', 'title', 'message', 'label', 'link'] as const;

export class EventTranslator {
  private readonly roles = new Map<string, string>();
  private readonly textStreams = new Map<string, PartStream>();
  private readonly reasoningStreams = new Map<string, PartStream>();
  private readonly steps = new Map<string, Set<string>>();
  private readonly userMessages = new Map<string, UserMessage>();
  /** Per session and parent message: each assistant message's cost. */
  private readonly turnCosts = new Map<string, Map<string, number>>();

  translate(raw: unknown): AgentEvent[] {
    const event = asObject(raw);
    const type = asText(event?.type);
    if (!event || type === undefined) return [];
    const properties = objectOrEmpty(event.properties);
    const sessionId = asText(properties.sessionID) ?? '';
    switch (type) {
      case 'message.updated':
        return this.messageUpdated(objectOrEmpty(properties.info));
      case 'message.part.updated':
        return this.partUpdated(asObject(properties.part));
      case 'message.part.delta':
        return this.partDelta(properties);
      case 'session.idle':
        this.forgetSession(sessionId);
        return [{ type: 'session.idle', sessionId }];
      case 'question.asked':
      case 'question.v2.asked':
        return [
          {
            type: 'question.asked',
            sessionId,
            requestId: asText(properties.id) ?? '',
            questions: (asList(properties.questions) ?? []).map(questionItem),
          },
        ];
      case 'question.replied':
      case 'question.rejected':
      case 'question.v2.replied':
      case 'question.v2.rejected':
        return [{ type: 'question.resolved', sessionId, requestId: requestIdOf(properties) }];
      case 'permission.asked':
      case 'permission.v2.asked': {
        const { requestId, action, resources } = pendingPermission(properties);
        return [{ type: 'permission.asked', sessionId, requestId, action, resources }];
      }
      case 'permission.replied':
      case 'permission.v2.replied':
        return [{ type: 'permission.resolved', sessionId, requestId: requestIdOf(properties) }];
      case 'session.error': {
        const error = asObject(properties.error);
        const httpStatus = finiteNumber(asObject(error?.data)?.statusCode);
        return [
          {
            type: 'error',
            sessionId,
            message: errorFirstLine(error) ?? 'session error',
            ...(httpStatus !== undefined ? { httpStatus } : {}),
          },
        ];
      }
      case 'session.status':
        return this.sessionStatus(sessionId, objectOrEmpty(properties.status));
      default:
        return [];
    }
  }

  private messageUpdated(info: JsonObject): AgentEvent[] {
    const id = asText(info.id);
    const sessionId = asText(info.sessionID);
    const role = asText(info.role);
    if (id !== undefined && role !== undefined) this.roles.set(id, role);
    if (sessionId === undefined) return [];
    if (role === 'assistant' && id !== undefined) {
      const usage = usageOf(info);
      if (!usage) return [];
      const parent = asText(info.parentID);
      if (parent !== undefined) {
        const key = JSON.stringify([sessionId, parent]);
        const costs = this.turnCosts.get(key) ?? new Map<string, number>();
        this.turnCosts.set(key, costs);
        costs.set(id, usage.cost);
        usage.cost = [...costs.values()].reduce((sum, cost) => sum + cost, 0);
      }
      const time = objectOrEmpty(info.time);
      const created = finiteNumber(time.created);
      const completed = finiteNumber(time.completed);
      return [
        {
          type: 'message.usage',
          sessionId,
          messageID: id,
          usage,
          ...(created !== undefined ? { created } : {}),
          ...(completed !== undefined ? { completed } : {}),
        },
      ];
    }
    const agent = asText(info.agent);
    if (role === 'user' && (id !== undefined || agent !== undefined)) {
      return [
        {
          type: 'message.agent',
          sessionId,
          ...(id !== undefined ? { messageID: id } : {}),
          ...(agent !== undefined ? { agent } : {}),
        },
      ];
    }
    return [];
  }

  private partUpdated(part: JsonObject | undefined): AgentEvent[] {
    if (!part) return [];
    const type = asText(part.type);
    const messageId = asText(part.messageID);
    const sessionId = asText(part.sessionID) ?? '';
    const partId = asText(part.id) ?? '';
    if (messageId !== undefined && this.roles.get(messageId) === 'user' && type !== 'compaction')
      return type === 'text' ? this.userText(sessionId, messageId, partId, part) : [];
    switch (type) {
      case 'text': {
        const text = asText(part.text) ?? '';
        this.textStreams.set(partId, { sessionId, text, messageId });
        return [
          {
            type: 'text.updated',
            sessionId,
            partId,
            text,
            ...(messageId !== undefined ? { messageID: messageId } : {}),
          },
        ];
      }
      case 'reasoning': {
        const text = asText(part.text) ?? '';
        this.reasoningStreams.set(partId, { sessionId, text });
        return [{ type: 'reasoning.updated', sessionId, partId, text }];
      }
      case 'compaction':
        return [
          {
            type: 'session.compacted',
            sessionId,
            auto: part.auto !== false,
            ...(part.overflow === true ? { overflow: true as const } : {}),
          },
        ];
      case 'step-start': {
        const seen = this.steps.get(sessionId) ?? new Set<string>();
        this.steps.set(sessionId, seen);
        if (seen.has(partId)) return [];
        seen.add(partId);
        return [{ type: 'step.updated', sessionId, step: seen.size }];
      }
      case 'tool':
        return [toolUpdated(sessionId, part)];
      default:
        return [];
    }
  }

  // Another client's prompt reaches this one only as these parts.
  private userText(
    sessionId: string,
    messageId: string,
    partId: string,
    part: JsonObject,
  ): AgentEvent[] {
    const message = this.userMessages.get(messageId) ?? {
      sessionId,
      texts: new Map<string, string>(),
      synthetic: false,
    };
    this.userMessages.set(messageId, message);
    message.texts.set(partId, asText(part.text) ?? '');
    if (part.synthetic === true) message.synthetic = true;
    const text = message.synthetic ? '' : [...message.texts.values()].join('');
    return [{ type: 'user.text', sessionId, messageID: messageId, text }];
  }

  private partDelta(properties: JsonObject): AgentEvent[] {
    const partId = nonEmptyText(properties.partID);
    const delta = asText(properties.delta);
    if (properties.field !== 'text' || partId === undefined || delta === undefined) return [];
    const text = this.textStreams.get(partId);
    if (text) {
      text.text += delta;
      return [
        {
          type: 'text.updated',
          sessionId: text.sessionId,
          partId,
          text: text.text,
          ...(text.messageId !== undefined ? { messageID: text.messageId } : {}),
        },
      ];
    }
    const reasoning = this.reasoningStreams.get(partId);
    if (!reasoning) return [];
    reasoning.text += delta;
    return [
      { type: 'reasoning.updated', sessionId: reasoning.sessionId, partId, text: reasoning.text },
    ];
  }

  private sessionStatus(sessionId: string, status: JsonObject): AgentEvent[] {
    if (status.type !== 'retry') return [];
    const action = retryAction(status.action);
    return [
      {
        type: 'session.retry',
        sessionId,
        attempt: finiteNumber(status.attempt) ?? 0,
        message: nonEmptyText(status.message) ?? 'provider error',
        nextAt: finiteNumber(status.next) ?? 0,
        ...(action ? { action } : {}),
      },
    ];
  }

  private forgetSession(sessionId: string): void {
    for (const streams of [this.textStreams, this.reasoningStreams])
      for (const [partId, stream] of streams)
        if (stream.sessionId === sessionId) streams.delete(partId);
    this.steps.delete(sessionId);
    for (const [messageId, message] of this.userMessages)
      if (message.sessionId === sessionId) this.userMessages.delete(messageId);
    for (const key of this.turnCosts.keys())
      if ((JSON.parse(key) as string[])[0] === sessionId) this.turnCosts.delete(key);
  }
}

function requestIdOf(properties: JsonObject): string {
  return asText(properties.requestID) ?? asText(properties.id) ?? '';
}

function questionItem(raw: unknown): QuestionItem {
  const item = objectOrEmpty(raw);
  return {
    question: item.question,
    header: item.header,
    options: asList(item.options) ?? [],
    multiple: item.multiple,
    custom: item.custom,
  };
}

function retryAction(raw: unknown): RetryAction | undefined {
  const action = asObject(raw);
  const reason = nonEmptyText(action?.reason);
  if (!action || reason === undefined) return undefined;
  const result: RetryAction = { reason };
  for (const field of RETRY_ACTION_FIELDS) {
    const value = nonEmptyText(action[field]);
    if (value !== undefined) result[field] = value;
  }
  return result;
}

// Providers may number tool calls per answer ("call_0" in every turn), so the id alone would make
// a later call look like a repeat of an earlier one; its message makes it unique.
function callIdOf(part: JsonObject): string {
  const callId = asText(part.callID) ?? '';
  const messageId = asText(part.messageID);
  return messageId && callId ? `${messageId}:${callId}` : callId;
}

/** A stored or streamed tool part as the event that reports it. */
export function toolUpdated(
  sessionId: string,
  part: JsonObject,
): Extract<AgentEvent, { type: 'tool.updated' }> {
  const state = objectOrEmpty(part.state);
  const metadata = objectOrEmpty(state.metadata);
  const time = objectOrEmpty(state.time);
  const optional = {
    title: asText(state.title),
    output: asText(state.output),
    partialOutput: asText(metadata.output),
    diff: asText(metadata.diff),
    startedAt: finiteNumber(time.start),
    endedAt: finiteNumber(time.end),
    childSessionId: asText(metadata.sessionId),
  };
  return {
    type: 'tool.updated',
    sessionId,
    callId: callIdOf(part),
    tool: asText(part.tool) ?? '',
    status: TOOL_STATUS[asText(state.status) ?? ''] ?? 'pending',
    input: state.input,
    ...Object.fromEntries(Object.entries(optional).filter(([, value]) => value !== undefined)),
  };
}
