// The permission requests an ACP agent has open: each waits for the user's reply.
import type { AgentEvent } from '../agent/agentConnection';
import { isObject } from '../core/jsonShape';
import { permissionOutcome, permissionSubject, type PermissionOption } from './permissions';

type AskedEvent = Extract<AgentEvent, { type: 'permission.asked' }>;
type PermissionEvent = AskedEvent | Extract<AgentEvent, { type: 'permission.resolved' }>;

interface PendingPermission {
  event: AskedEvent;
  options: PermissionOption[];
  resolve: (outcome: unknown) => void;
}

export class PermissionRequests {
  private readonly pending = new Map<string, PendingPermission>();
  private permissionSeq = 0;

  constructor(private readonly emit: (event: PermissionEvent) => void) {}

  ask(params: unknown): Promise<unknown> {
    const request = isObject(params) ? params : {};
    this.permissionSeq += 1;
    const requestId = `acp-perm-${this.permissionSeq}`;
    const { action, resources } = permissionSubject(request.toolCall);
    const event = {
      type: 'permission.asked' as const,
      sessionId: typeof request.sessionId === 'string' ? request.sessionId : '',
      requestId,
      action,
      resources,
    };
    return new Promise((resolve) => {
      const options = Array.isArray(request.options)
        ? (request.options.filter(isObject) as PermissionOption[])
        : [];
      this.pending.set(requestId, { event, options, resolve });
      this.emit(event);
    });
  }

  list(sessionId?: string) {
    return [...this.pending.values()]
      .map((pending) => pending.event)
      .filter((event) => sessionId === undefined || event.sessionId === sessionId);
  }

  reply(requestId: string, reply: string): void {
    const pending = this.pending.get(requestId);
    if (!pending) return;
    this.pending.delete(requestId);
    pending.resolve(permissionOutcome(reply, pending.options));
    this.emit({ type: 'permission.resolved', sessionId: pending.event.sessionId, requestId });
  }
}
