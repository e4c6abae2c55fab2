// The agent's pending questions and permission requests, and the user's answers to them.
import { ApiError } from '../agent/apiError';
import type { PendingPermission } from '../core/agentRecords';
import type { ConversationState } from './conversationState';
import type { ConversationDeps, PermissionReply, TurnClient } from './conversationTypes';

const permissionIdentity = (permission: PendingPermission) =>
  [permission.sessionId, permission.action, permission.resources.join('|')].join('|');

/** Replaces entries with the same request id and adds the rest. */
export function mergeByRequest<T extends { requestId: string }>(current: T[], incoming: T[]): T[] {
  const ids = new Set(incoming.map((entry) => entry.requestId));
  return [...current.filter((entry) => !ids.has(entry.requestId)), ...incoming];
}

export function createPendingRequests(deps: ConversationDeps, state: ConversationState) {
  const { get, set } = deps;
  const { clientFor } = state;

  /** Removes the pending question and answers the client of its session. */
  function takeQuestion(requestId: string): TurnClient | null {
    const asked = get().questions.find((question) => question.requestId === requestId);
    const client = asked ? clientFor(asked.sessionId) : null;
    if (asked && client)
      set({ questions: get().questions.filter((question) => question !== asked) });
    return client;
  }

  async function answerQuestion(requestId: string, answers: string[][]): Promise<void> {
    const client = takeQuestion(requestId);
    if (!client) return;
    await client.answerQuestion(requestId, answers).catch((error: unknown) => {
      set({ error: deps.errorText(error) });
    });
  }

  async function rejectQuestion(requestId: string): Promise<void> {
    const client = takeQuestion(requestId);
    if (!client) return;
    await client.rejectQuestion(requestId).catch((error: unknown) => {
      set({ error: deps.errorText(error) });
    });
  }

  async function replyPermission(requestId: string, reply: PermissionReply): Promise<void> {
    const asked = get().permissions.find((permission) => permission.requestId === requestId);
    const client = asked ? clientFor(asked.sessionId) : null;
    if (!client || !asked) return;
    // The agent can ask the same thing twice; one answer settles every copy.
    const identity = permissionIdentity(asked);
    const same = get().permissions.filter(
      (permission) => permissionIdentity(permission) === identity,
    );
    set({ permissions: get().permissions.filter((permission) => !same.includes(permission)) });
    const results = await Promise.allSettled(
      same.map((permission) => client.replyPermission(permission.requestId, reply)),
    );
    for (const result of results) {
      if (result.status === 'fulfilled') continue;
      // A request the server no longer knows was settled elsewhere.
      if (result.reason instanceof ApiError && result.reason.status === 404) continue;
      set({ error: deps.errorText(result.reason) });
      return;
    }
  }

  return { answerQuestion, rejectQuestion, replyPermission };
}
