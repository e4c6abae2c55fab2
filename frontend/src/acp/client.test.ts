// The client against the stand-in agent of tests/fakes, run as a real child process.
import { afterEach, expect, it } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { AcpAgentClient } from './client';
import { agentScript, childBackEnd, killAgents } from './agentProcess.test-support';
import { startAcpTransport } from './transport';

afterEach(killAgents);

async function connected(...args: string[]) {
  const transport = await startAcpTransport(
    'a1',
    'python3',
    [agentScript, 'acp', ...args],
    childBackEnd(),
  );
  const client = new AcpAgentClient(transport, '/work', '');
  const events: AgentEvent[] = [];
  client.onEvent((event) => events.push(event));
  await client.connect();
  return { client, events };
}

const idleOf = (events: AgentEvent[], sessionId: string) =>
  new Promise<void>((done) => {
    const check = setInterval(() => {
      if (events.some((event) => event.type === 'session.idle' && event.sessionId === sessionId)) {
        clearInterval(check);
        done();
      }
    }, 10);
  });

it('streams a turn: whole texts under one key per turn, tool calls, then idle', async () => {
  const { client, events } = await connected();
  expect(client.getStatus()).toBe('ready');
  expect(client.name).toBe('Echo agent');
  const id = await client.createSession('Notes');
  expect(id).toBe('echo-1');
  await client.sendPrompt(id, 'hello');
  await client.sendPrompt(id, 'again');
  const texts = events.filter((event) => event.type === 'text.updated');
  expect(texts.map((event) => [event.partId, event.text])).toEqual([
    ['message@1', 'You said: '],
    ['message@1', 'You said: hello'],
    ['message@2', 'You said: '],
    ['message@2', 'You said: again'],
  ]);
  expect(events.find((event) => event.type === 'tool.updated')).toEqual({
    type: 'tool.updated',
    sessionId: id,
    callId: 't1',
    tool: 'read',
    status: 'success',
    title: 'Echo',
    input: { path: 'notes.txt' },
    output: 'hello',
  });
  expect(events.at(-1)).toEqual({ type: 'session.idle', sessionId: id });
  client.close();
  expect(client.getStatus()).toBe('offline');
});

it('asks the user, and "Allow once" without an allow-once option answers cancelled', async () => {
  const { client, events } = await connected();
  const id = await client.createSession();
  const turn = client.sendPrompt(id, 'ask to write');
  await new Promise<void>((done) => {
    const check = setInterval(() => {
      if (client.listPermissions(id).length) {
        clearInterval(check);
        done();
      }
    }, 10);
  });
  expect(client.listPermissions()).toEqual([
    {
      type: 'permission.asked',
      sessionId: id,
      requestId: 'acp-perm-1',
      action: 'edit',
      resources: ['notes.txt'],
    },
  ]);
  client.replyPermission('acp-perm-1', 'once');
  await turn;
  expect(events).toContainEqual({
    type: 'permission.resolved',
    sessionId: id,
    requestId: 'acp-perm-1',
  });
  const last = events.filter((event) => event.type === 'text.updated').at(-1);
  expect(last?.type === 'text.updated' && last.text).toContain(
    '[permission: {"outcome": {"outcome": "cancelled"}}]',
  );
  expect(client.listPermissions()).toEqual([]);
  client.close();
});

it.each([
  ['stop:max_tokens', ['the turn stopped: max_tokens']],
  ['stop:cancelled', []],
  ['exit', ['echo exited (3)']],
])('a turn "%s" ends with errors %j and then idle', async (prompt, errors) => {
  const { client, events } = await connected();
  const id = await client.createSession();
  void client.sendPrompt(id, prompt);
  await idleOf(events, id);
  const ending = events.filter((event) => event.type === 'error' || event.type === 'session.idle');
  expect(ending).toEqual([
    ...errors.map((message) => ({ type: 'error', sessionId: id, message })),
    { type: 'session.idle', sessionId: id },
  ]);
  client.close();
});

it('an agent of another protocol version still connects, after saying so', async () => {
  const { client, events } = await connected('2');
  expect(client.getStatus()).toBe('ready');
  expect(events).toEqual([
    {
      type: 'error',
      sessionId: '',
      message: 'Echo agent negotiated ACP protocol version 2, not 1',
    },
  ]);
  client.close();
});
