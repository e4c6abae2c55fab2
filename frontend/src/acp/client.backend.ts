// The client against the stand-in agent of tests/fakes, run by the back end's own acp_* commands:
// the probe of tests/app serves them through the real dispatcher, as the window would.
import { spawn, type ChildProcess } from 'node:child_process';
import { accessSync, constants } from 'node:fs';
import { createInterface } from 'node:readline';
import { afterEach, expect, it } from 'vitest';
import type { AgentEvent } from '../agent/agentConnection';
import { agentScript } from './agentProcess.test-support';
import { AcpAgentClient } from './client';
import { startAcpTransport, type AcpBackEnd } from './transport';

const probeProgram = process.env.TAMSU_ACP_PROBE;
const probes: ChildProcess[] = [];

afterEach(async () => {
  // Closing its input ends the probe and every agent it started.
  await Promise.all(
    probes.splice(0).map(
      (probe) =>
        new Promise<void>((done) => {
          if (probe.exitCode !== null || probe.signalCode !== null) return done();
          probe.once('exit', () => done());
          probe.stdin!.end();
        }),
    ),
  );
});

/** The back end's commands and events, over the probe's standard streams. */
function probeBackEnd(): AcpBackEnd {
  if (!probeProgram)
    throw new Error('TAMSU_ACP_PROBE names the acp_probe program: run through CTest');
  // A partial build has none: a probe that never starts would leave every call unanswered.
  try {
    accessSync(probeProgram, constants.X_OK);
  } catch {
    throw new Error(`${probeProgram} is missing: build the acp_probe target first`);
  }
  const probe = spawn('timeout', ['-k', '5', '600', probeProgram], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  probes.push(probe);
  const answers = new Map<number, { done(value: unknown): void; fail(error: Error): void }>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let nextId = 1;
  let ended: Error | undefined;
  createInterface({ input: probe.stdout }).on('line', (line) => {
    const message = JSON.parse(line) as {
      id?: number;
      ok?: boolean;
      value?: unknown;
      error?: string;
      event?: string;
      payload?: unknown;
    };
    if (message.event !== undefined) {
      listeners.get(message.event)?.forEach((listener) => listener(message.payload));
      return;
    }
    const waiting = answers.get(message.id ?? -1);
    answers.delete(message.id ?? -1);
    if (message.ok) waiting?.done(message.value);
    else waiting?.fail(new Error(message.error));
  });
  probe.on('exit', (code) => {
    ended = new Error(`the probe exited with ${code}`);
    for (const waiting of answers.values()) waiting.fail(ended);
    answers.clear();
  });
  // Its input's own error only repeats that the probe has gone.
  probe.stdin.on('error', () => {});
  const call = (command: string, args: object) =>
    new Promise<unknown>((done, fail) => {
      if (ended) return fail(ended);
      const id = nextId++;
      answers.set(id, { done, fail });
      probe.stdin.write(JSON.stringify({ id, command, args }) + '\n');
    });
  return {
    desktop: true,
    start: (agentId, command, args) => call('acp_start', { agentId, command, args }),
    send: (agentId, line) => call('acp_send', { agentId, line }),
    stop: (agentId) => call('acp_stop', { agentId }),
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(handler as (payload: unknown) => void);
      return () => set.delete(handler as (payload: unknown) => void);
    },
  };
}

async function connected() {
  const transport = await startAcpTransport('a1', 'python3', [agentScript, 'acp'], probeBackEnd());
  const client = new AcpAgentClient(transport, '/work', '');
  const events: AgentEvent[] = [];
  client.onEvent((event) => events.push(event));
  await client.connect();
  return { client, events };
}

/** Resolves once `condition` holds; the case's own limit ends a wait that never gets there. */
const until = (condition: () => boolean) =>
  new Promise<void>((done) => {
    const check = setInterval(() => {
      if (!condition()) return;
      clearInterval(check);
      done();
    }, 10);
  });

it('streams a turn through the back end: texts, a tool call, then idle', async () => {
  const { client, events } = await connected();
  expect(client.getStatus()).toBe('ready');
  expect(client.name).toBe('Echo agent');
  const id = await client.createSession('Notes');
  await client.sendPrompt(id, 'hello');
  expect(
    events
      .filter((event) => event.type === 'text.updated')
      .map((event) => event.type === 'text.updated' && event.text),
  ).toEqual(['You said: ', 'You said: hello']);
  expect(events.find((event) => event.type === 'tool.updated')).toMatchObject({
    tool: 'read',
    status: 'success',
    output: 'hello',
  });
  expect(events.at(-1)).toEqual({ type: 'session.idle', sessionId: id });
  client.close();
});

it('a permission the agent asks through the back end is answered back through it', async () => {
  const { client, events } = await connected();
  const id = await client.createSession();
  const turn = client.sendPrompt(id, 'ask to write');
  await until(() => client.listPermissions(id).length > 0);
  expect(client.listPermissions(id)[0]).toMatchObject({ action: 'edit', resources: ['notes.txt'] });
  client.replyPermission(client.listPermissions(id)[0]!.requestId, 'once');
  await turn;
  expect(events.some((event) => event.type === 'permission.resolved')).toBe(true);
  expect(client.listPermissions()).toEqual([]);
  client.close();
});

it("an agent that exits mid-turn ends the turn with the back end's reason", async () => {
  const { client, events } = await connected();
  const id = await client.createSession();
  void client.sendPrompt(id, 'exit');
  await until(() =>
    events.some((event) => event.type === 'session.idle' && event.sessionId === id),
  );
  const errors = events.filter((event) => event.type === 'error');
  expect(errors).toHaveLength(1);
  expect(errors[0]).toMatchObject({ sessionId: id });
  expect(errors[0]!.type === 'error' && errors[0]!.message).not.toBe('');
  client.close();
});
