import type { AgentServerClient } from '../../agent/agentServerClient';
import { useSessionStore } from '../../stores/session';

export type HistoryClient = Pick<AgentServerClient, 'querySessions' | 'getMessages'>;

/** The agent-server client the session store is connected through, when it is. */
export function historyClient(): HistoryClient | null {
  const state = useSessionStore.getState() as { agentClient?: () => HistoryClient | null };
  return state.agentClient?.() ?? null;
}
