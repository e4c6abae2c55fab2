// The partial output of a running tool call, applied to its thread at a bounded rate.
import type { AgentEvent } from '../agent/agentConnection';
import type { ToolEvent } from '../agent/toolBlock';
import type { ConversationDeps } from './conversationTypes';

export const PARTIAL_OUTPUT_MS = 250;

interface PartialOutput {
  sessionId: string;
  appliedAt: number;
  waiting?: ToolEvent;
  timer?: ReturnType<typeof setTimeout>;
}

export function createPartialOutputs(
  deps: Pick<ConversationDeps, 'now'>,
  applyToThread: (event: AgentEvent) => void,
) {
  /** Partial output of a running call is applied at most every PARTIAL_OUTPUT_MS. */
  const partials = new Map<string, PartialOutput>();

  function stopPartials(sessionId: string): void {
    for (const [callId, entry] of partials) {
      if (entry.sessionId !== sessionId) continue;
      if (entry.timer !== undefined) clearTimeout(entry.timer);
      partials.delete(callId);
    }
  }

  /** Whether this update waits for its turn instead of being applied now. */
  function heldBack(event: ToolEvent): boolean {
    const entry = partials.get(event.callId);
    if (event.status !== 'running' || event.partialOutput === undefined) {
      if (entry?.timer !== undefined) clearTimeout(entry.timer);
      partials.delete(event.callId);
      return false;
    }
    const now = deps.now();
    if (!entry || now - entry.appliedAt >= PARTIAL_OUTPUT_MS) {
      if (entry?.timer !== undefined) clearTimeout(entry.timer);
      partials.set(event.callId, { sessionId: event.sessionId, appliedAt: now });
      return false;
    }
    entry.waiting = event;
    entry.timer ??= setTimeout(
      () => {
        entry.timer = undefined;
        const waiting = entry.waiting;
        entry.waiting = undefined;
        if (!waiting || partials.get(waiting.callId) !== entry) return;
        entry.appliedAt = deps.now();
        applyToThread(waiting);
      },
      entry.appliedAt + PARTIAL_OUTPUT_MS - now,
    );
    return true;
  }

  return { stopPartials, heldBack };
}
