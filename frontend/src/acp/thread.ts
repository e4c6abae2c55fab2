// The items an ACP conversation shows, folded from the client's events in arrival order.
import type { AgentEvent } from '../agent/agentConnection';

export type ThreadItem =
  | { kind: 'user'; key: string; text: string }
  | { kind: 'text'; key: string; text: string; reasoning: boolean }
  | { kind: 'tool'; key: string; tool: string; title?: string; status: string; output?: string }
  | {
      kind: 'permission';
      key: string;
      requestId: string;
      action: string;
      resources: unknown[];
      open: boolean;
    }
  | { kind: 'error'; key: string; text: string };

export function foldEvent(items: ThreadItem[], event: AgentEvent): ThreadItem[] {
  const replace = (key: string, item: ThreadItem) => {
    const at = items.findIndex((entry) => entry.key === key);
    if (at < 0) return [...items, item];
    const next = [...items];
    next[at] = item;
    return next;
  };
  switch (event.type) {
    case 'text.updated':
    case 'reasoning.updated': {
      const key = `${event.type}:${event.partId}`;
      return replace(key, {
        kind: 'text',
        key,
        text: event.text,
        reasoning: event.type === 'reasoning.updated',
      });
    }
    case 'tool.updated': {
      const key = `tool:${event.callId}`;
      return replace(key, {
        kind: 'tool',
        key,
        tool: event.tool,
        status: event.status,
        ...(event.title !== undefined ? { title: event.title } : {}),
        ...(event.output !== undefined ? { output: event.output } : {}),
      });
    }
    case 'permission.asked': {
      const key = `permission:${event.requestId}`;
      const { requestId, action, resources } = event;
      return replace(key, { kind: 'permission', key, requestId, action, resources, open: true });
    }
    case 'permission.resolved':
      return items.map((item) =>
        item.kind === 'permission' && item.requestId === event.requestId
          ? { ...item, open: false }
          : item,
      );
    case 'error':
      return [...items, { kind: 'error', key: `error:${items.length}`, text: event.message }];
    default:
      return items;
  }
}
