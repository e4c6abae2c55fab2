// The session store's events, after the store applied them, for watchers that live beside it.
import type { AgentEvent } from './agentConnection';

export interface AppliedEvent {
  event: AgentEvent;
  /** The user stopped this session's turn. */
  interrupted: boolean;
}

type Listener = (applied: AppliedEvent) => void;

const listeners = new Set<Listener>();

export function subscribeSessionEvents(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function publishSessionEvent(applied: AppliedEvent): void {
  for (const listener of listeners) listener(applied);
}
