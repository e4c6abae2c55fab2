// The parts of the session store call one another both ways: the conversations ask the connection
// loop for its client while the loop hands its events back to them. Parts made first reach the
// ones made after them through these seams, bound once, when the last part exists.
import type { AgentEvent } from '../agent/agentConnection';
import type { ConnectionLoop } from '../agent/connectionTypes';
import type { BackgroundReviewer } from './backgroundReviewer';
import type { createConversations } from './conversations';

export type Conversations = ReturnType<typeof createConversations>;

export interface LaterParts {
  loop: ConnectionLoop;
  conversations: Conversations;
  review: BackgroundReviewer;
  onEvent: (event: AgentEvent) => void;
}

export interface SessionSeams {
  loop: () => ConnectionLoop;
  conversations: () => Conversations;
  review: () => BackgroundReviewer;
  onEvent: (event: AgentEvent) => void;
  bind: (parts: LaterParts) => void;
}

export function createSessionSeams(): SessionSeams {
  let bound: LaterParts | null = null;
  const parts = (): LaterParts => {
    if (!bound) throw new Error('A part of the session store was called while the store was made');
    return bound;
  };
  return {
    loop: () => parts().loop,
    conversations: () => parts().conversations,
    review: () => parts().review,
    onEvent: (event) => parts().onEvent(event),
    bind: (later) => {
      bound = later;
    },
  };
}
