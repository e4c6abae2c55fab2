import { describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { ApiError } from '../agent/apiError';
import { setup } from '../testing/conversationSetup';

describe('permission requests', () => {
  const ask = (requestId: string, sessionId = 's1'): AgentEvent => ({
    type: 'permission.asked',
    sessionId,
    requestId,
    action: 'bash',
    resources: ['rm -rf out'],
  });

  it('asked twice are answered together; a request the server forgot is no error', async () => {
    const replyPermission = vi.fn((id: string) =>
      id === 'p2' ? Promise.reject(new ApiError('gone', 404)) : Promise.resolve(),
    );
    const { conversations, state } = setup({ replyPermission });
    [ask('p1'), ask('p2'), ask('p3', 's2')].forEach((event) => conversations.handleEvent(event));
    await conversations.ops.replyPermission('p1', 'once');
    expect(replyPermission.mock.calls).toEqual([
      ['p1', 'once'],
      ['p2', 'once'],
    ]);
    expect(state().permissions.map((p) => p.requestId)).toEqual(['p3']);
    expect(state().error).toBeNull();
  });

  it('other failures are shown', async () => {
    const { conversations, state } = setup({
      replyPermission: () => Promise.reject(new ApiError('Failed to reply (500)', 500)),
    });
    conversations.handleEvent(ask('p1'));
    await conversations.ops.replyPermission('p1', 'reject');
    expect(state().error).toBe('Failed to reply (500)');
  });
});

describe('questions', () => {
  it('leave the store before the answer is sent; a failure is shown', async () => {
    const answerQuestion = vi.fn(() => Promise.reject(new Error('Failed to answer the question')));
    const { conversations, state } = setup({ answerQuestion });
    conversations.handleEvent({
      type: 'question.asked',
      sessionId: 's1',
      requestId: 'q1',
      questions: [],
    });
    const answering = conversations.ops.answerQuestion('q1', [['Yes']]);
    expect(state().questions).toEqual([]);
    await answering;
    expect(answerQuestion).toHaveBeenCalledWith('q1', [['Yes']]);
    expect(state().error).toBe('Failed to answer the question');
  });
});
