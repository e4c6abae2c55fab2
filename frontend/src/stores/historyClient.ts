import { useSessionStore } from './session';

/** The agent-server client the session store is connected through, when it is. */
export const historyClient = () => useSessionStore.getState().agentClient();
