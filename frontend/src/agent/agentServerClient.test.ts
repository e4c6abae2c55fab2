import { afterEach, describe, expect, it, vi } from 'vitest';
import type { AgentStatus } from './agentConnection';
import {
  AgentServerClient,
  OPEN_FAILED,
  RECONNECT_WAITS_MS,
  type AgentServerClientOptions,
} from './agentServerClient';
import { basicCredential } from './agentServerHttp';
import { ApiError, TIMED_OUT } from './apiError';
import { ARTIFACT_INSTRUCTION } from './promptBody';
import { FOLDER_NOT_TRUSTED } from '../core/folderTrust';

interface Sent {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

type Reply =
  | { status?: number; body?: unknown }
  | ((sent: Sent, signal?: AbortSignal | null) => Promise<Response>);

/** A server that answers each "METHOD path" (query left off) from a table and keeps what it got. */
function fakeServer(routes: Record<string, Reply | Reply[]> = {}) {
  const sent: Sent[] = [];
  const fetchImpl = vi.fn((input: string | URL, init?: RequestInit) => {
    const url = String(input);
    const method = init?.method ?? 'GET';
    const headers = { ...(init?.headers as Record<string, string>) };
    const body = typeof init?.body === 'string' ? (JSON.parse(init.body) as unknown) : undefined;
    const request = { method, url, headers, body };
    sent.push(request);
    const key = `${method} ${new URL(url).pathname}`;
    const route = routes[key];
    const reply = Array.isArray(route) ? route.shift() : route;
    if (typeof reply === 'function') return reply(request, init?.signal);
    const text =
      reply?.body === undefined
        ? ''
        : typeof reply.body === 'string'
          ? reply.body
          : JSON.stringify(reply.body);
    return Promise.resolve(new Response(text, { status: reply?.status ?? 200 }));
  });
  return { sent, fetchImpl: fetchImpl as unknown as typeof fetch };
}

function client(server: ReturnType<typeof fakeServer>, options: AgentServerClientOptions = {}) {
  return new AgentServerClient({
    baseUrl: 'http://127.0.0.1:4100',
    password: 'pw',
    directory: '/work/my project',
    fetchImpl: server.fetchImpl,
    ...options,
  });
}

const AUTH = `Basic ${basicCredential('opencode', 'pw')}`;

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('requests', () => {
  it.each<[string, (c: AgentServerClient) => Promise<unknown>, string, string, unknown]>([
    [
      'createSession',
      (c) => c.createSession('Notes'),
      'POST',
      '/session?directory=%2Fwork%2Fmy%20project',
      { title: 'Notes' },
    ],
    [
      'createSession untitled',
      (c) => c.createSession(),
      'POST',
      '/session?directory=%2Fwork%2Fmy%20project',
      {},
    ],
    [
      'forkSession',
      (c) => c.forkSession('s/1', 'm1'),
      'POST',
      '/session/s%2F1/fork?directory=%2Fwork%2Fmy%20project',
      { messageID: 'm1' },
    ],
    [
      'renameSession',
      (c) => c.renameSession('s1', 'New'),
      'PATCH',
      '/session/s1',
      { title: 'New' },
    ],
    [
      'moveSession',
      (c) => c.moveSession('s1', '/elsewhere'),
      'POST',
      '/experimental/control-plane/move-session',
      { sessionID: 's1', destination: { directory: '/elsewhere' }, moveChanges: false },
    ],
    ['deleteSession', (c) => c.deleteSession('s1'), 'DELETE', '/session/s1', undefined],
    ['revert', (c) => c.revert('s1', 'm1'), 'POST', '/session/s1/revert', { messageID: 'm1' }],
    ['abortSession', (c) => c.abortSession('s1'), 'POST', '/session/s1/abort', {}],
    [
      'compactSession',
      (c) => c.compactSession('s1', 'zen', 'big'),
      'POST',
      '/session/s1/summarize',
      { providerID: 'zen', modelID: 'big' },
    ],
    [
      'runShell',
      (c) => c.runShell('s1', 'ls'),
      'POST',
      '/session/s1/shell',
      { agent: 'build', command: 'ls' },
    ],
    [
      'runCommand',
      (c) => c.runCommand('s1', 'review', 'a.py'),
      'POST',
      '/session/s1/command',
      { command: 'review', arguments: 'a.py' },
    ],
    [
      'setDefaultModel',
      (c) => c.setDefaultModel('zen/big'),
      'PATCH',
      '/global/config',
      { model: 'zen/big' },
    ],
    [
      'addMcpServer',
      (c) => c.addMcpServer('lit', { type: 'local' }),
      'PATCH',
      '/global/config',
      { mcp: { lit: { type: 'local' } } },
    ],
    ['startMcpOAuth', (c) => c.startMcpOAuth('lit'), 'POST', '/mcp/lit/auth', undefined],
    [
      'answerQuestion',
      (c) => c.answerQuestion('q1', [['Yes']]),
      'POST',
      '/question/q1/reply?directory=%2Fwork%2Fmy%20project',
      { answers: [['Yes']] },
    ],
    [
      'rejectQuestion',
      (c) => c.rejectQuestion('q1'),
      'POST',
      '/question/q1/reject?directory=%2Fwork%2Fmy%20project',
      {},
    ],
    [
      'replyPermission',
      (c) => c.replyPermission('p1', 'always'),
      'POST',
      '/permission/p1/reply?directory=%2Fwork%2Fmy%20project',
      { reply: 'always' },
    ],
  ])('%s sends its request', async (_name, operation, method, path, body) => {
    const server = fakeServer();
    await operation(client(server));
    expect(server.sent).toHaveLength(1);
    const [request] = server.sent;
    expect(request).toMatchObject({ method, url: `http://127.0.0.1:4100${path}`, body });
    expect(request?.headers.Authorization).toBe(AUTH);
    expect(request?.headers['Content-Type']).toBe(
      body === undefined ? undefined : 'application/json',
    );
  });

  it('sends the prompt with its parts, model, instruction and variant in order', async () => {
    const server = fakeServer();
    const image = { mime: 'image/png', filename: 'plot.png', url: 'data:image/png;base64,AA==' };
    await client(server).sendPrompt('s1', 'Plot it', 'build', 'zen/gpt/5', 'high', [image]);
    const [request] = server.sent;
    expect(request?.url).toBe('http://127.0.0.1:4100/session/s1/prompt_async');
    expect(Object.keys(request?.body as object)).toEqual([
      'parts',
      'agent',
      'model',
      'system',
      'variant',
    ]);
    expect(request?.body).toEqual({
      parts: [
        { type: 'text', text: 'Plot it' },
        { type: 'file', ...image },
      ],
      agent: 'build',
      model: { providerID: 'zen', modelID: 'gpt/5' },
      system: ARTIFACT_INSTRUCTION,
      variant: 'high',
    });
  });

  it.each([['/zen'], ['zen/'], ['zen']])(
    'leaves out a model text %s that names no model',
    async (model) => {
      const server = fakeServer();
      await client(server).sendPrompt('s1', 'Hi', undefined, model);
      expect(server.sent[0]?.body).toEqual({
        parts: [{ type: 'text', text: 'Hi' }],
        system: ARTIFACT_INSTRUCTION,
      });
    },
  );

  it.each([
    [404, '', 'Failed to rename session (404)'],
    [500, { message: 'boom' }, 'Failed to rename session (500: boom)'],
    [
      400,
      { data: { message: 'bad title' }, message: 'outer' },
      'Failed to rename session (400: bad title)',
    ],
    [409, { error: 'taken' }, 'Failed to rename session (409: taken)'],
    [502, '<html>gateway</html>', 'Failed to rename session (502)'],
  ])('turns a %i answer into an ApiError', async (status, body, text) => {
    const failure = await client(fakeServer({ 'PATCH /session/s1': { status, body } }))
      .renameSession('s1', 'x')
      .catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ name: 'ApiError', status, message: text });
  });

  it('sends no credential without a password, and no folder without one', async () => {
    const server = fakeServer();
    const bare = client(server, { password: undefined, directory: undefined });
    await bare.createSession();
    await bare.connect();
    expect(server.sent.map((request) => request.url)).toEqual([
      'http://127.0.0.1:4100/session',
      'http://127.0.0.1:4100/event',
    ]);
    expect(server.sent.every((request) => request.headers.Authorization === undefined)).toBe(true);
  });

  it('puts the folder and the credential in the event address, with one slash before event', async () => {
    const server = fakeServer();
    await client(server, { baseUrl: 'http://127.0.0.1:4100/' }).connect();
    const url = new URL(server.sent[0]?.url ?? '');
    expect(url.pathname).toBe('/event');
    expect([...url.searchParams]).toEqual([
      ['directory', '/work/my project'],
      ['auth_token', basicCredential('opencode', 'pw')],
    ]);
  });

  describe('a server that accepts and never answers', () => {
    const hanging = (_sent: Sent, signal?: AbortSignal | null) =>
      new Promise<Response>((_resolve, reject) => {
        signal?.addEventListener('abort', () => reject(new Error('aborted')));
      });
    const neverAnswers = () => ({
      sent: [] as Sent[],
      fetchImpl: ((_input: string | URL, init?: RequestInit) =>
        hanging({} as Sent, init?.signal)) as typeof fetch,
    });
    const calls: [string, (c: AgentServerClient) => Promise<unknown>, number][] = [
      ['messages', (c) => c.getMessages('s1'), 1000],
      ['abort', (c) => c.abortSession('s1'), 1000],
      ['delete', (c) => c.deleteSession('s1'), 1000],
      ['revert', (c) => c.revert('s1', 'm1'), 1000],
      ['skills', (c) => c.listSkills(), 1000],
      ['agents', (c) => c.listAgents(), 1000],
      ['commands', (c) => c.listCommands(), 1000],
      ['providers', (c) => c.listProviders(), 1000],
      ['MCP servers', (c) => c.listMcpServers(), 1000],
      ['question reply', (c) => c.answerQuestion('q1', [['yes']]), 1000],
      ['compaction', (c) => c.compactSession('s1', 'zen', 'big'), 5000],
      ['shell', (c) => c.runShell('s1', 'ls'), 5000],
    ];
    it.each(calls)('gives up on %s after its time with a fixed text', async (_, call, limit) => {
      vi.useFakeTimers();
      const options = { requestTimeoutMs: 1000, slowRequestTimeoutMs: 5000 };
      const pending = call(client(neverAnswers(), options));
      let settled = false;
      pending.catch(() => undefined).finally(() => (settled = true));
      const outcome = expect(pending).rejects.toThrow(TIMED_OUT);
      await vi.advanceTimersByTimeAsync(limit - 1);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await outcome;
    });
  });

  it('archives into its own metadata key and removes the key when it empties', async () => {
    vi.useFakeTimers({ now: 1234 });
    const server = fakeServer({
      'GET /session/s1': [
        { body: { id: 's1', metadata: { other: 1 } } },
        { body: { id: 's1', metadata: { ruvo: { archived: 1234 } } } },
      ],
    });
    const c = client(server);
    await c.setSessionArchived('s1', true);
    await c.setSessionArchived('s1', false);
    const patches = server.sent.filter((request) => request.method === 'PATCH');
    expect(patches.map((request) => request.body)).toEqual([
      { metadata: { other: 1, ruvo: { archived: 1234 } } },
      { metadata: {} },
    ]);
  });

  it('reads history with each turn cost summed and the first line of an error', async () => {
    const message = (id: string, cost: number, parentID?: string, error?: unknown) => ({
      info: {
        id,
        role: parentID ? 'assistant' : 'user',
        parentID,
        cost,
        tokens: { input: 1 },
        error,
      },
      parts: [{ id: `p-${id}` }],
    });
    const server = fakeServer({
      'GET /session/s1/message': {
        body: [
          message('u1', 0),
          message('a1', 0.01, 'u1'),
          message('a2', 0.01, 'u1', { name: 'X', data: { message: 'line one\nline two' } }),
          message('a3', 0.01, 'u1'),
        ],
      },
    });
    const messages = await client(server).getMessages('s1');
    expect(messages.map((m) => m.usage?.cost)).toEqual([0, 0.01, 0.02, 0.03]);
    expect(messages[2]?.error).toBe('line one');
    expect(messages[0]?.parts).toEqual([{ id: 'p-u1' }]);
  });
});

describe('session lists', () => {
  const session = (id: string, updated: number, archived?: number) => ({
    id,
    time: { created: 1, updated },
    ...(archived ? { metadata: { ruvo: { archived } } } : {}),
  });

  it('falls back to the plain list when the paged one is missing, as one page', async () => {
    const server = fakeServer({
      'GET /experimental/session': { status: 404 },
      'GET /session': { body: [session('a', 5), session('b', 4, 99)] },
    });
    const sessions = await client(server).listSessions();
    expect(sessions.map((s) => s.id)).toEqual(['a']);
    expect(server.sent.map((request) => new URL(request.url).pathname)).toEqual([
      '/experimental/session',
      '/session',
    ]);
  });

  it('follows cursors past duplicates and archived sessions until it has enough', async () => {
    const page = (ids: number[]) => ({ body: ids.map((n) => session(`s${n}`, 1000 - n)) });
    const server = fakeServer({
      'GET /experimental/session': [
        page(Array.from({ length: 50 }, (_, n) => n)),
        page(Array.from({ length: 50 }, (_, n) => n + 40)),
        { status: 500 },
      ],
    });
    const result = await client(server).querySessions({ limit: 10 });
    expect(result.sessions).toHaveLength(50);
    expect(result.nextCursor).toBe(1000 - 49 + 1);
    const archivedOnly = fakeServer({
      'GET /experimental/session': [{ body: [session('x', 9, 5)] }],
    });
    expect((await client(archivedOnly).querySessions({ archived: true })).sessions).toHaveLength(1);
    expect(new URL(server.sent[0]?.url ?? '').search).toBe('?limit=50');
  });

  it('answers an empty last page when a later page fails', async () => {
    const server = fakeServer({ 'GET /experimental/session': { status: 500 } });
    expect(await client(server).rawSessionPage({ limit: 5, cursor: 77 })).toEqual({
      sessions: [],
      nextCursor: null,
    });
  });
});

describe('configuration', () => {
  it('resets only the default context limits, sending whole providers', async () => {
    const server = fakeServer({
      'GET /global/config': {
        body: {
          provider: {
            a: {
              name: 'A',
              models: {
                m1: { limit: { context: 128000, output: 0 } },
                m2: { limit: { context: 8000, output: 0 } },
              },
            },
            b: { models: { m3: { limit: { context: 128000, output: 10 } } } },
          },
        },
      },
    });
    await client(server).clearDefaultCustomModelContextLimits();
    expect(server.sent.at(-1)?.body).toEqual({
      provider: {
        a: {
          name: 'A',
          models: {
            m1: { limit: { context: 0, output: 0 } },
            m2: { limit: { context: 8000, output: 0 } },
          },
        },
      },
    });
    const untouched = fakeServer({
      'GET /global/config': { body: { provider: { b: { models: {} } } } },
    });
    await client(untouched).clearDefaultCustomModelContextLimits();
    expect(untouched.sent).toHaveLength(1);
  });

  it('orders variants, names unnamed models by their key and merges MCP lists', async () => {
    const server = fakeServer({
      'GET /config/providers': {
        body: {
          providers: [
            {
              id: 'zen',
              models: {
                big: { variants: { custom: {}, high: {}, low: {} }, limit: { context: 9 } },
              },
            },
          ],
        },
      },
      'GET /mcp': { body: { b: { status: 'connected' } } },
      'GET /global/config': { status: 500 },
    });
    const c = client(server);
    expect(await c.listProviders()).toEqual([
      {
        id: 'zen',
        name: 'zen',
        models: [{ id: 'big', name: 'big', variants: ['low', 'high', 'custom'], contextLimit: 9 }],
      },
    ]);
    expect(await c.listMcpServers()).toEqual([
      { name: 'b', status: 'connected', config: undefined },
    ]);
  });

  it('compacts with the default model, or refuses without one', async () => {
    const server = fakeServer({
      'GET /global/config': [{ body: { model: 'zen/big/v2' } }, { body: {} }],
    });
    const c = client(server);
    await c.compactSession('s1');
    expect(server.sent.at(-1)?.body).toEqual({ providerID: 'zen', modelID: 'big/v2' });
    await expect(c.compactSession('s1')).rejects.toThrow(/No model to compact with/);
    expect(server.sent.at(-1)?.url).toContain('/global/config');
  });

  it('never fails the listings that fall back', async () => {
    const server = fakeServer({
      'GET /question': { status: 500 },
      'GET /permission': { body: [{ id: 'p1', sessionID: 's1', action: 'bash' }] },
      'GET /agent': { body: [{ name: 'build' }] },
      'GET /experimental/tool/ids': { status: 500 },
    });
    const c = client(server);
    expect(await c.listQuestions()).toEqual([]);
    expect(await c.listPermissions()).toEqual([
      { type: 'permission.asked', sessionId: 's1', requestId: 'p1', action: 'bash', resources: [] },
    ]);
    expect(await c.listAgents()).toEqual([{ name: 'build' }]);
  });
});

describe('the fetched event stream', () => {
  it('parses events cut anywhere, drops what does not parse, and goes offline at the end', async () => {
    const text = {
      type: 'message.part.updated',
      properties: { part: { id: 'p', sessionID: 's', type: 'text', text: 'é' } },
    };
    const idle = JSON.stringify({ type: 'session.idle', properties: { sessionID: 's' } });
    const wire = `: comment\n\ndata: not json\n\ndata: ${JSON.stringify(text)}\n\nevent: x\ndata: ${idle.slice(0, 1)}\ndata: ${idle.slice(1)}\n\n`;
    const cut = Buffer.from(wire);
    const middleOfE = cut.indexOf(Buffer.from('é')) + 1;
    const server = fakeServer({
      'GET /event': () =>
        Promise.resolve(
          new Response(
            new ReadableStream<Uint8Array>({
              start(controller) {
                controller.enqueue(cut.subarray(0, middleOfE));
                controller.enqueue(cut.subarray(middleOfE));
                controller.close();
              },
            }),
          ),
        ),
    });
    const c = client(server);
    const statuses: AgentStatus[] = [];
    const events: unknown[] = [];
    c.onStatus((status) => statuses.push(status));
    c.onEvent((event) => events.push(event));
    await c.connect();
    await vi.waitFor(() => expect(statuses.at(-1)).toBe('offline'));
    expect(statuses).toEqual(['connecting', 'ready', 'offline']);
    expect(server.sent[0]?.headers).toMatchObject({
      Accept: 'text/event-stream',
      Authorization: AUTH,
    });
    expect(events).toEqual([
      { type: 'text.updated', sessionId: 's', partId: 'p', text: 'é' },
      { type: 'session.idle', sessionId: 's' },
    ]);
  });

  it('fails to open on an unsuccessful answer with its status', async () => {
    const c = client(fakeServer({ 'GET /event': { status: 401 } }));
    await expect(c.connect()).rejects.toThrow('OpenCode /event returned 401');
    expect(c.getStatus()).toBe('error');
  });
});

/** An EventSource whose instances the test opens and fails by hand. */
class FakeEventSource {
  static made: FakeEventSource[] = [];
  onopen: (() => void) | null = null;
  onerror: (() => void) | null = null;
  onmessage: ((message: { data: string }) => void) | null = null;
  closed = false;
  constructor(readonly url: string) {
    FakeEventSource.made.push(this);
  }
  close() {
    this.closed = true;
  }
  static last() {
    return FakeEventSource.made.at(-1) as FakeEventSource;
  }
}

describe('the EventSource stream', () => {
  function eventSourceClient() {
    FakeEventSource.made = [];
    vi.stubGlobal('EventSource', FakeEventSource);
    vi.useFakeTimers();
    const c = new AgentServerClient({ baseUrl: 'http://127.0.0.1:4100', password: 'pw' });
    const statuses: AgentStatus[] = [];
    c.onStatus((status) => statuses.push(status));
    return { c, statuses };
  }

  it('reconnects after a drop with growing waits, then reports the error', async () => {
    const { c, statuses } = eventSourceClient();
    const opened = c.connect();
    FakeEventSource.last().onopen?.();
    await opened;
    FakeEventSource.last().onerror?.();
    const waits: number[] = [];
    for (let attempt = 0; attempt < RECONNECT_WAITS_MS.length; attempt++) {
      const before = FakeEventSource.made.length;
      let waited = 0;
      while (FakeEventSource.made.length === before) {
        await vi.advanceTimersByTimeAsync(50);
        waited += 50;
      }
      waits.push(waited);
      expect(c.getStatus()).toBe('connecting');
      FakeEventSource.last().onerror?.();
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(waits).toEqual(RECONNECT_WAITS_MS);
    expect(statuses).toEqual(['connecting', 'ready', 'connecting', 'error']);
    await vi.advanceTimersByTimeAsync(10000);
    expect(FakeEventSource.made).toHaveLength(1 + RECONNECT_WAITS_MS.length);
  });

  it('comes back ready when a reconnect opens, and schedules nothing once closed', async () => {
    const { c, statuses } = eventSourceClient();
    const opened = c.connect();
    FakeEventSource.last().onopen?.();
    await opened;
    FakeEventSource.last().onmessage?.({
      data: '{"type":"session.idle","properties":{"sessionID":"s"}}',
    });
    FakeEventSource.last().onerror?.();
    await vi.advanceTimersByTimeAsync(250);
    FakeEventSource.last().onopen?.();
    await vi.advanceTimersByTimeAsync(0);
    expect(statuses).toEqual(['connecting', 'ready', 'connecting', 'ready']);
    c.close();
    FakeEventSource.last().onerror?.();
    await vi.advanceTimersByTimeAsync(10000);
    expect(FakeEventSource.made).toHaveLength(2);
    expect(c.getStatus()).toBe('offline');
  });

  it('settles an opening that is thrown away, so no caller waits forever', async () => {
    const { c } = eventSourceClient();
    const opening = c.connect();
    c.close();
    await expect(opening).rejects.toThrow(OPEN_FAILED);
    expect(FakeEventSource.last().closed).toBe(true);
  });
});

describe('a folder that must be admitted', () => {
  it('names the folder in no request and no stream until admitted, and in none after a "no"', async () => {
    let decide: (yes: boolean) => void = () => {};
    const decision = new Promise<boolean>((resolve) => (decide = resolve));
    const admit = vi.fn(() => decision);
    const server = fakeServer({
      'POST /session': { body: { id: 's' } },
      'GET /event': { body: '' },
    });
    const c = client(server, { admit });
    const listed = c.createSession('Notes');
    const opened = c.connect();
    await vi.waitFor(() => expect(admit).toHaveBeenCalledTimes(2));
    expect(server.sent).toEqual([]);
    decide(true);
    await Promise.all([listed, opened]);
    expect(server.sent.map((sent) => new URL(sent.url).searchParams.get('directory'))).toEqual([
      '/work/my project',
      '/work/my project',
    ]);

    const refused = fakeServer();
    const declined = client(refused, { admit: () => Promise.resolve(false) });
    await expect(declined.createSession('Notes')).rejects.toThrow(FOLDER_NOT_TRUSTED);
    await expect(declined.connect()).rejects.toThrow(FOLDER_NOT_TRUSTED);
    expect(declined.getStatus()).toBe('error');
    expect(refused.sent).toEqual([]);
  });
});
