// The common base of the front end's agent clients and the event vocabulary they speak.
import type { Usage } from '../core/agentRecords';

export type AgentStatus = 'offline' | 'connecting' | 'ready' | 'error';

export type ToolStatus = 'pending' | 'running' | 'success' | 'failed';

export interface RetryAction {
  reason: string;
  provider?: string;
  title?: string;
  message?: string;
  label?: string;
  link?: string;
}

export interface QuestionItem {
  question: unknown;
  header: unknown;
  options: unknown[];
  multiple: unknown;
  custom: unknown;
}

export type AgentEvent =
  | { type: 'text.updated'; sessionId: string; partId: string; text: string; messageID?: string }
  | { type: 'reasoning.updated'; sessionId: string; partId: string; text: string }
  | { type: 'step.updated'; sessionId: string; step: number }
  | {
      type: 'tool.updated';
      sessionId: string;
      callId: string;
      tool: string;
      status: ToolStatus;
      title?: string;
      input?: unknown;
      output?: string;
      partialOutput?: string;
      diff?: string;
      startedAt?: number;
      endedAt?: number;
      childSessionId?: string;
    }
  | {
      type: 'message.usage';
      sessionId: string;
      messageID: string;
      usage: Usage;
      created?: number;
      completed?: number;
    }
  | { type: 'message.agent'; sessionId: string; messageID?: string; agent?: string }
  /** What a user message says so far; empty when it shows nothing (a command the user ran). */
  | { type: 'user.text'; sessionId: string; messageID: string; text: string }
  | { type: 'session.compacted'; sessionId: string; auto: boolean; overflow?: true }
  | { type: 'session.idle'; sessionId: string }
  | {
      type: 'session.retry';
      sessionId: string;
      attempt: number;
      message: string;
      nextAt: number;
      action?: RetryAction;
    }
  | { type: 'error'; sessionId: string; message: string; httpStatus?: number }
  | { type: 'question.asked'; sessionId: string; requestId: string; questions: QuestionItem[] }
  | { type: 'question.resolved'; sessionId: string; requestId: string }
  | {
      type: 'permission.asked';
      sessionId: string;
      requestId: string;
      action: string;
      resources: unknown[];
    }
  | { type: 'permission.resolved'; sessionId: string; requestId: string };

export type EventListener = (event: AgentEvent) => void;
export type StatusListener = (status: AgentStatus) => void;

export class AgentConnection {
  private status: AgentStatus = 'offline';
  private readonly eventListeners = new Set<EventListener>();
  private readonly statusListeners = new Set<StatusListener>();

  getStatus(): AgentStatus {
    return this.status;
  }

  onEvent(listener: EventListener): () => void {
    this.eventListeners.add(listener);
    return () => this.eventListeners.delete(listener);
  }

  onStatus(listener: StatusListener): () => void {
    this.statusListeners.add(listener);
    return () => this.statusListeners.delete(listener);
  }

  protected emit(event: AgentEvent): void {
    for (const listener of [...this.eventListeners]) listener(event);
  }

  protected setStatus(status: AgentStatus): void {
    if (status === this.status) return;
    this.status = status;
    for (const listener of [...this.statusListeners]) listener(status);
  }
}
