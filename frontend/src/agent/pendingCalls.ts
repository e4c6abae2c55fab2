// The agent server's open questions and permission requests, and the answers to them.
import { asList } from '../core/jsonShape';
import { segment, type AgentServerHttp } from './agentServerHttp';
import {
  pendingPermission,
  pendingQuestion,
  type PendingPermission,
  type PendingQuestion,
} from '../core/agentRecords';

export type PendingCalls = ReturnType<typeof pendingCalls>;

export function pendingCalls(http: AgentServerHttp) {
  return {
    async listQuestions(): Promise<PendingQuestion[]> {
      return http.request('GET', '/question', { folder: true, failure: '' }).then(
        (answer) => (asList(answer) ?? []).map(pendingQuestion),
        () => [],
      );
    },

    async answerQuestion(requestId: string, answers: string[][]): Promise<void> {
      await http.request('POST', `/question/${segment(requestId)}/reply`, {
        body: { answers },
        folder: true,
        failure: 'Failed to answer the question',
      });
    },

    async rejectQuestion(requestId: string): Promise<void> {
      await http.request('POST', `/question/${segment(requestId)}/reject`, {
        body: {},
        folder: true,
        failure: 'Failed to reject the question',
      });
    },

    async listPermissions(): Promise<PendingPermission[]> {
      return http.request('GET', '/permission', { folder: true, failure: '' }).then(
        (answer) => (asList(answer) ?? []).map(pendingPermission),
        () => [],
      );
    },

    async replyPermission(requestId: string, reply: 'once' | 'always' | 'reject'): Promise<void> {
      await http.request('POST', `/permission/${segment(requestId)}/reply`, {
        body: { reply },
        folder: true,
        failure: 'Failed to reply to the permission',
      });
    },
  };
}
