import { describe, expect, it, vi } from 'vitest';
import type { AgentEvent } from './agentConnection';
import { createAutoRecorder } from './autoRecorder';
import { EventTranslator } from './eventTranslator';

const event = (type: string, properties?: unknown) => ({ type, properties });

function assistant(id: string, cost: number, parentID?: string, extra: object = {}) {
  return event('message.updated', {
    info: {
      id,
      sessionID: 's1',
      role: 'assistant',
      parentID,
      cost,
      tokens: { input: 10, output: 5, reasoning: 1, cache: { read: 2, write: 3 } },
      ...extra,
    },
  });
}

function part(fields: object) {
  return event('message.part.updated', { part: { sessionID: 's1', messageID: 'm2', ...fields } });
}

function delta(partID: string, text: string, field = 'text') {
  return event('message.part.delta', { sessionID: 's1', partID, field, delta: text });
}

function run(translator: EventTranslator, events: unknown[]): AgentEvent[] {
  return events.flatMap((raw) => translator.translate(raw));
}

describe('the event translator', () => {
  it('reports the cost of a turn so far, counting each message once', () => {
    const translator = new EventTranslator();
    const costs = run(translator, [
      assistant('a1', 0.01, 'u1'),
      assistant('a2', 0.01, 'u1'),
      assistant('a1', 0.01, 'u1'),
      assistant('a3', 0.01, 'u1'),
      assistant('b1', 0.5, 'u2'),
    ]).map((translated) => translated.type === 'message.usage' && translated.usage.cost);
    expect(costs).toEqual([0.01, 0.02, 0.02, 0.03, 0.5]);
  });

  it('carries usage and times, and forgets turn costs when the session goes idle', () => {
    const translator = new EventTranslator();
    run(translator, [assistant('a1', 0.2, 'u1'), event('session.idle', { sessionID: 's1' })]);
    expect(
      translator.translate(assistant('a2', 0.1, 'u1', { time: { created: 5, completed: 9 } })),
    ).toEqual([
      {
        type: 'message.usage',
        sessionId: 's1',
        messageID: 'a2',
        usage: { input: 10, output: 5, reasoning: 1, cacheRead: 2, cacheWrite: 3, cost: 0.1 },
        created: 5,
        completed: 9,
      },
    ]);
  });

  it('streams text and reasoning deltas onto the parts it has seen, and drops the rest', () => {
    const translator = new EventTranslator();
    const events = run(translator, [
      delta('p-unknown', 'lost'),
      part({ id: 'p1', type: 'text', text: 'Hel' }),
      delta('p1', 'lo'),
      part({ id: 'r1', type: 'reasoning', text: 'Think' }),
      delta('r1', 'ing'),
      delta('p1', 'ignored', 'other'),
      event('session.idle', { sessionID: 's1' }),
      delta('p1', ' after idle'),
    ]);
    expect(events).toEqual([
      { type: 'text.updated', sessionId: 's1', partId: 'p1', text: 'Hel', messageID: 'm2' },
      { type: 'text.updated', sessionId: 's1', partId: 'p1', text: 'Hello', messageID: 'm2' },
      { type: 'reasoning.updated', sessionId: 's1', partId: 'r1', text: 'Think' },
      { type: 'reasoning.updated', sessionId: 's1', partId: 'r1', text: 'Thinking' },
      { type: 'session.idle', sessionId: 's1' },
    ]);
  });

  it("reports a user message's text as its parts arrive, blank for a command the user ran, and counts distinct steps", () => {
    const translator = new EventTranslator();
    const user = (id: string) =>
      event('message.updated', { info: { id, sessionID: 's1', role: 'user', agent: 'build' } });
    const events = run(translator, [
      user('u1'),
      part({ id: 'pu', messageID: 'u1', type: 'text', text: 'typed by ' }),
      part({ id: 'pv', messageID: 'u1', type: 'text', text: 'the user' }),
      part({ id: 'pf', messageID: 'u1', type: 'file', url: 'file:///w/a.csv' }),
      part({ id: 'c1', messageID: 'u1', type: 'compaction', auto: false, overflow: true }),
      part({ id: 'c2', messageID: 'u1', type: 'compaction' }),
      user('u2'),
      part({ id: 'ps', messageID: 'u2', type: 'text', text: 'ran ls', synthetic: true }),
      part({ id: 'st1', type: 'step-start' }),
      part({ id: 'st1', type: 'step-start' }),
      part({ id: 'st2', type: 'step-start' }),
    ]);
    expect(events).toEqual([
      { type: 'message.agent', sessionId: 's1', messageID: 'u1', agent: 'build' },
      { type: 'user.text', sessionId: 's1', messageID: 'u1', text: 'typed by ' },
      { type: 'user.text', sessionId: 's1', messageID: 'u1', text: 'typed by the user' },
      { type: 'session.compacted', sessionId: 's1', auto: false, overflow: true },
      { type: 'session.compacted', sessionId: 's1', auto: true },
      { type: 'message.agent', sessionId: 's1', messageID: 'u2', agent: 'build' },
      { type: 'user.text', sessionId: 's1', messageID: 'u2', text: '' },
      { type: 'step.updated', sessionId: 's1', step: 1 },
      { type: 'step.updated', sessionId: 's1', step: 2 },
    ]);
  });

  it.each([
    ['running', 'running'],
    ['completed', 'success'],
    ['error', 'failed'],
    ['queued', 'pending'],
    [undefined, 'pending'],
  ])('turns a tool part in state %s into status %s', (state, status) => {
    const [translated] = new EventTranslator().translate(
      part({ type: 'tool', callID: 'c1', tool: 'write', state: { status: state } }),
    );
    expect(translated).toMatchObject({
      type: 'tool.updated',
      callId: 'm2:c1',
      tool: 'write',
      status,
    });
  });

  it("records each turn's write of a file when the provider numbers its calls per answer", async () => {
    const recorded: string[] = [];
    const record = createAutoRecorder(
      {
        recordProvenance: (entry) => {
          recorded.push(String(entry.content));
          return Promise.resolve(null);
        },
        recordRun: () => Promise.resolve(null),
        unrecorded: () => undefined,
        readFile: () => Promise.resolve(null),
        commitWorkspaceSnapshot: () => Promise.resolve(false),
        log: () => undefined,
        errorText: String,
      },
      {
        defaultModel: () => null,
        isReviewSession: () => false,
        wasInterrupted: () => false,
        sessionTitle: () => undefined,
      },
    );
    const translator = new EventTranslator();
    for (const [messageID, content] of [
      ['m2', 'v1'],
      ['m4', 'v2'],
    ]) {
      const write = part({
        messageID,
        type: 'tool',
        callID: 'call_0',
        tool: 'write',
        state: { status: 'completed', input: { filePath: 'fit.py', content } },
      });
      translator.translate(write).forEach(record);
      translator.translate(write).forEach(record);
    }
    await vi.waitFor(() => expect(recorded).toEqual(['v1', 'v2']));
  });

  it('reads the fields of a finished tool and drops those of the wrong type', () => {
    const [translated] = new EventTranslator().translate(
      part({
        type: 'tool',
        callID: 'c1',
        tool: 'task',
        state: {
          status: 'completed',
          title: 'notes.md',
          input: { filePath: 'notes.md' },
          output: 'Wrote file',
          metadata: { output: 42, diff: '@@ -1 +1 @@', sessionId: 'child-1' },
          time: { start: 100, end: 'late' },
        },
      }),
    );
    expect(translated).toEqual({
      type: 'tool.updated',
      sessionId: 's1',
      callId: 'm2:c1',
      tool: 'task',
      status: 'success',
      title: 'notes.md',
      input: { filePath: 'notes.md' },
      output: 'Wrote file',
      diff: '@@ -1 +1 @@',
      startedAt: 100,
      childSessionId: 'child-1',
    });
  });

  it.each<[string, unknown, AgentEvent[]]>([
    [
      'a status that is not a retry',
      event('session.status', { sessionID: 's1', status: { type: 'busy' } }),
      [],
    ],
    [
      'a retry with an action',
      event('session.status', {
        sessionID: 's1',
        status: {
          type: 'retry',
          attempt: 2,
          message: 'rate limited',
          next: 99,
          action: { reason: 'free_tier_limit', provider: 'zen', link: '', label: 7 },
        },
      }),
      [
        {
          type: 'session.retry',
          sessionId: 's1',
          attempt: 2,
          message: 'rate limited',
          nextAt: 99,
          action: { reason: 'free_tier_limit', provider: 'zen' },
        },
      ],
    ],
    [
      'a bare retry',
      event('session.status', { status: { type: 'retry', action: { provider: 'x' } } }),
      [{ type: 'session.retry', sessionId: '', attempt: 0, message: 'provider error', nextAt: 0 }],
    ],
    [
      'a session error with a status code',
      event('session.error', {
        sessionID: 's1',
        error: { name: 'APIError', data: { message: 'Overloaded\nsecond line', statusCode: 529 } },
      }),
      [{ type: 'error', sessionId: 's1', message: 'Overloaded', httpStatus: 529 }],
    ],
    [
      'a session error without text',
      event('session.error', { sessionID: 's1', error: {} }),
      [{ type: 'error', sessionId: 's1', message: 'session error' }],
    ],
    [
      'a question',
      event('question.v2.asked', {
        id: 'q1',
        sessionID: 's1',
        questions: [{ question: 'Which?', header: 'Pick', multiple: true }],
      }),
      [
        {
          type: 'question.asked',
          sessionId: 's1',
          requestId: 'q1',
          questions: [
            { question: 'Which?', header: 'Pick', options: [], multiple: true, custom: undefined },
          ],
        },
      ],
    ],
    [
      'a rejected question',
      event('question.rejected', { sessionID: 's1', requestID: 'q1', id: 'other' }),
      [{ type: 'question.resolved', sessionId: 's1', requestId: 'q1' }],
    ],
    [
      'a permission',
      event('permission.asked', {
        id: 'p1',
        sessionID: 's1',
        permission: 'edit',
        patterns: ['a.txt'],
      }),
      [
        {
          type: 'permission.asked',
          sessionId: 's1',
          requestId: 'p1',
          action: 'edit',
          resources: ['a.txt'],
        },
      ],
    ],
    [
      'an answered permission',
      event('permission.v2.replied', { sessionID: 's1', id: 'p1' }),
      [{ type: 'permission.resolved', sessionId: 's1', requestId: 'p1' }],
    ],
    ['an unknown type', event('server.connected', {}), []],
    ['a shape that is not an event', ['message.updated'], []],
    ['a part update without a part', event('message.part.updated'), []],
  ])('translates %s', (_case, raw, expected) => {
    expect(new EventTranslator().translate(raw)).toEqual(expected);
  });
});
