// The log lines of agent events: each event but the streaming ones, and the first token's delay.
import type { AgentEvent } from '../agent/agentConnection';
import { maskedErrorText } from '../core/maskSecrets';
import type { ConversationState } from './conversationState';
import type { ConversationDeps } from './conversationTypes';

export function createEventLogging(deps: ConversationDeps, state: ConversationState) {
  const { log } = deps;
  const { sentAt } = state;

  function logEvent(event: AgentEvent): void {
    if (event.type === 'text.updated' || event.type === 'reasoning.updated') return;
    if (event.type === 'tool.updated' && event.status === 'running') return;
    const session = event.sessionId === '' ? '' : ` ${event.sessionId}`;
    const message = event.type === 'error' ? `: ${maskedErrorText(event.message)}` : '';
    log(`event ← ${event.type}${session}${message}`);
  }

  function noteFirstToken(event: AgentEvent): void {
    if (event.type !== 'text.updated' && event.type !== 'reasoning.updated') return;
    const sent = sentAt.get(event.sessionId);
    if (sent === undefined) return;
    sentAt.delete(event.sessionId);
    log(`first token ← ${event.sessionId} ${deps.now() - sent}ms`);
  }

  return { logEvent, noteFirstToken };
}
