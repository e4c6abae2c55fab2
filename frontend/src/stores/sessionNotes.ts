// What events say about a session beyond its thread: the agent a message ran as, and its subagents.
import type { AgentEvent } from '../agent/agentConnection';
import type { ConversationState } from './conversationState';
import type { ConversationDeps } from './conversationTypes';

export function createSessionNotes(
  deps: ConversationDeps,
  state: ConversationState,
  refreshSessions: () => Promise<void>,
) {
  const { get, set } = deps;
  const { updateThread } = state;

  function noteAgent(event: Extract<AgentEvent, { type: 'message.agent' }>): void {
    const { sessionId, messageID, agent } = event;
    if (messageID !== undefined) {
      updateThread(sessionId, (thread) => {
        for (let at = thread.blocks.length - 1; at >= 0; at--) {
          const block = thread.blocks[at]!;
          if (block.kind !== 'user') continue;
          if (block.messageID !== undefined) return thread;
          const blocks = thread.blocks.slice();
          blocks[at] = { ...block, messageID };
          return { ...thread, blocks };
        }
        return thread;
      });
    }
    if ((agent === 'plan' || agent === 'build') && get().sessionAgents[sessionId] !== agent)
      set({ sessionAgents: { ...get().sessionAgents, [sessionId]: agent } });
  }

  function noteChild(parent: string, child: string | undefined): void {
    if (child === undefined || get().sessionParents[child] === parent) return;
    set({ sessionParents: { ...get().sessionParents, [child]: parent } });
    void refreshSessions();
  }

  return { noteAgent, noteChild };
}
