// The agent-server client against the real agent server, which a scripted model endpoint drives
// through whole turns. The server runs as the back end runs it: loopback, a password, own profile.
// The client reads events through an EventSource and calls through fetch, as it does in the page.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, it, vi } from 'vitest';
import type { AgentEvent } from '../src/agent/agentConnection';
import { AgentServerClient } from '../src/agent/agentServerClient';
import { ApiError } from '../src/agent/apiError';
import { createAutoRecorder } from '../src/agent/autoRecorder';
import type { ProvenanceRecord } from '../src/bridge/commands';
import {
  createFolderTrustGate,
  FOLDER_NOT_TRUSTED,
  folderTrustAnswer,
} from '../src/core/folderTrust';
import { threadFromHistory } from '../src/agent/threadHistory';
import { initialCatalogFields } from '../src/stores/catalog';
import { createConversations, initialConversationFields } from '../src/stores/conversations';
import { createPaneStreams } from '../src/stores/paneStreams';
import type { SessionView } from '../src/stores/sessionFields';
import { startAgentServer, type AgentServer } from './realAgentServer';

let server: AgentServer;
let workspace = '';
let base = '';

function client(options: { password?: string; directory?: string } = {}) {
  return new AgentServerClient({
    baseUrl: base,
    password: server.password,
    directory: workspace,
    ...options,
  });
}

const TEXTS = {
  interrupted: 'Interrupted',
  done: 'Done',
  unfinished: 'Did not finish',
  sendFailed: (message: string) => `Send failed: ${message}`,
  loadFailed: (message: string) => `Failed to load messages: ${message}`,
  compactWhileRunning: 'Wait',
  compactFailed: 'Could not compress',
  compacted: 'Compressed',
  imagesUnsent: (names: string) => `Could not read ${names}`,
  deviceRevoked: 'This device was signed out. Sign in again.',
  stopUnanswered: 'The server did not confirm the stop.',
};

type ConversationsDeps = Parameters<typeof createConversations>[0];

/**
 * The session store's conversations over `agent`, with its state in `view.state`. The server
 * already works in the draft's folder: the back end's part is not under test here.
 */
function conversationsOver(
  agent: AgentServerClient,
  fields: Partial<SessionView> = {},
  deps: Partial<ConversationsDeps> = {},
) {
  const view: { state: SessionView } = {
    state: {
      ...initialConversationFields(),
      ...initialCatalogFields(),
      status: 'ready',
      workspace,
      webWorkspace: null,
      switching: false,
      modelSwitching: false,
      runtimeStartedAt: 0,
      defaultModel: 'scripted/scripted',
      error: null,
      ...fields,
    },
  };
  const conversations = createConversations({
    get: () => view.state,
    set: (changed) => (view.state = { ...view.state, ...changed }),
    client: () => agent,
    mode: { desktop: false, browserMode: false },
    backend: {
      setWorkspace: () => Promise.resolve(workspace),
      kernelReset: () => Promise.resolve(),
      markSession: () => Promise.resolve(),
    },
    connectRetry: () => Promise.resolve(true),
    enterDraftFolder: () => Promise.resolve(),
    startDraftInCurrentWorkspace: () => {},
    showError: () => {},
    showSuccess: () => {},
    readFile: () => Promise.reject(new Error('no files here')),
    saveReasoningVariant: () => {},
    catalogLoading: () => null,
    saveChoices: () => {},
    log: () => {},
    errorText: String,
    sleep: (ms) => new Promise((done) => setTimeout(done, ms)),
    now: () => Date.now(),
    text: TEXTS,
    ...deps,
  });
  return { view, conversations };
}

beforeAll(async () => {
  server = await startAgentServer({
    workspaceName: 'work space',
    config: { permission: { edit: 'allow', bash: 'allow', read: 'allow' } },
  });
  ({ workspace, base } = server);
});

afterAll(() => server?.stop());

it('is refused with a wrong password, as an ApiError with the status', async () => {
  const failure = await client({ password: 'wrong' })
    .createSession()
    .catch((error: unknown) => error);
  expect(failure).toBeInstanceOf(ApiError);
  expect(failure).toMatchObject({ status: 401 });
  expect((failure as Error).message).toMatch(/^Failed to create session \(401/);
});

it('creates, renames, archives, lists and deletes sessions in its folder', async () => {
  const agent = client();
  const id = await agent.createSession('First title');
  await agent.renameSession(id, 'Renamed');
  let listed = await agent.listSessions();
  expect(listed.find((session) => session.id === id)).toMatchObject({
    title: 'Renamed',
    directory: workspace,
  });

  await agent.setSessionArchived(id, true);
  expect((await agent.listSessions()).some((session) => session.id === id)).toBe(false);
  const archived = (await agent.querySessions({ archived: true })).sessions.find(
    (session) => session.id === id,
  );
  expect(archived?.archived).toEqual(expect.any(Number));
  await agent.setSessionArchived(id, false);
  listed = await agent.listSessions();
  expect(listed.find((session) => session.id === id)?.metadata?.ruvo).toBeUndefined();

  await agent.deleteSession(id);
  expect((await agent.listSessions()).some((session) => session.id === id)).toBe(false);
  await expect(agent.getMessages(id)).rejects.toBeInstanceOf(ApiError);
});

it('answers 404 to a reply for a permission it does not know', async () => {
  await expect(client().replyPermission('per_unknown', 'once')).rejects.toMatchObject({
    name: 'ApiError',
    status: 404,
  });
});

it('reads the configured model and providers', async () => {
  const agent = client();
  expect(await agent.getDefaultModel()).toBe('scripted/scripted');
  const scripted = (await agent.listProviders()).find((provider) => provider.id === 'scripted');
  expect(scripted?.models.map((model) => model.id)).toEqual(['scripted']);
  // The first catalogue read waits for the server's model list, which it cannot fetch offline.
});

it('streams a whole turn, with the credential of the event stream in its address only', async () => {
  // An EventSource cannot send headers: the stream must open on the address's credential alone.
  const agent = client();
  const events: AgentEvent[] = [];
  agent.onEvent((event) => events.push(event));
  await agent.connect();
  expect(agent.getStatus()).toBe('ready');

  const id = await agent.createSession();
  const target = join(workspace, 'notes.md');
  const calls = [{ name: 'write', args: { filePath: target, content: '# Notes\n' } }];
  await agent.sendPrompt(id, `Write the notes.\nCALLS: ${JSON.stringify(calls)}`);
  const idle = () =>
    events.some((event) => event.type === 'session.idle' && event.sessionId === id);
  const deadline = Date.now() + 60000;
  while (!idle()) {
    if (Date.now() > deadline) throw new Error(`no idle event\n${JSON.stringify(events)}`);
    await new Promise((done) => setTimeout(done, 100));
  }
  agent.close();

  const ours = events.filter((event) => event.sessionId === id);
  const tools = ours.filter((event) => event.type === 'tool.updated');
  expect(tools.at(-1)).toMatchObject({
    tool: 'write',
    status: 'success',
    input: { filePath: target },
  });
  const texts = ours.flatMap((event) => (event.type === 'text.updated' ? [event.text] : []));
  expect(texts.at(-1)).toBe('The file is written.');
  expect(ours.some((event) => event.type === 'step.updated')).toBe(true);
  expect(ours.some((event) => event.type === 'message.usage')).toBe(true);
  expect(ours.some((event) => event.type === 'message.agent')).toBe(true);
  expect(readFileSync(target, 'utf8')).toBe('# Notes\n');

  const history = await agent.getMessages(id);
  expect(history.map((message) => message.role)).toEqual(['user', 'assistant', 'assistant']);
  expect(history[2]?.usage?.input).toBeGreaterThan(0);
});

it('turns a draft into a session whose written file and finished turn are recorded', async () => {
  const agent = client();
  const { view, conversations } = conversationsOver(agent);
  const recorded: ProvenanceRecord[] = [];
  const snapshots: string[] = [];
  const record = createAutoRecorder(
    {
      recordProvenance: (entry) => {
        recorded.push(entry);
        return Promise.resolve(null);
      },
      recordRun: () => Promise.resolve(null),
      unrecorded: () => {},
      readFile: (path) => Promise.resolve(readFileSync(join(workspace, path), 'utf8')),
      commitWorkspaceSnapshot: (message) => Promise.resolve(snapshots.push(message) > 0),
      log: () => {},
      errorText: String,
    },
    {
      defaultModel: () => view.state.defaultModel,
      isReviewSession: () => false,
      wasInterrupted: conversations.wasInterrupted,
      sessionTitle: conversations.sessionTitle,
    },
  );
  agent.onEvent((event) => {
    conversations.handleEvent(event);
    record(event);
  });
  await agent.connect();

  const calls = [{ name: 'write', args: { filePath: 'results.csv', content: 'a,b\n1,2\n' } }];
  const id = await conversations.ops.sendPrompt(
    `Save the results.\nCALLS: ${JSON.stringify(calls)}`,
    undefined,
    'draft:pane1',
  );
  expect(id).toMatch(/^ses/);
  const deadline = Date.now() + 60000;
  while (view.state.runningSessions[id!] || snapshots.length === 0) {
    if (Date.now() > deadline) throw new Error(`the turn did not end\n${server.output()}`);
    await new Promise((done) => setTimeout(done, 100));
  }
  const history = await agent.getMessages(id!);
  agent.close();

  expect(readFileSync(join(workspace, 'results.csv'), 'utf8')).toBe('a,b\n1,2\n');
  expect(recorded).toEqual([
    {
      path: 'results.csv',
      tool: 'write',
      // The file as the tool left it on disk.
      content: 'a,b\n1,2\n',
      diff: undefined,
      log: 'write → results.csv',
      sessionId: id,
      model: 'scripted/scripted',
    },
  ]);
  expect(snapshots).toHaveLength(1);
  expect(snapshots[0]).toMatch(/^Snapshot session changes \(.+\)$/);
  const blocks = view.state.threads[id!]!.blocks;
  expect(blocks[0]).toMatchObject({ kind: 'user' });
  expect(blocks[0]?.kind === 'user' && blocks[0].text).toMatch(/^Save the results\./);
  expect(blocks.find((block) => block.kind === 'tool-call')).toMatchObject({
    tool: 'write',
    status: 'success',
  });
  expect(blocks.at(-1)).toEqual({ kind: 'status-line', text: 'Done', tone: 'done' });
  expect(view.state.threads['draft:pane1']).toBeUndefined();
  // Reopened later, the stored history shows what the live events showed.
  expect(threadFromHistory(history, [], TEXTS).blocks).toEqual(blocks.slice(0, -1));
});

it('streams a session of another folder through that folder’s own client', async () => {
  const other = join(server.root, 'other project');
  mkdirSync(other, { recursive: true });
  const main = client();
  const mainEvents: AgentEvent[] = [];
  main.onEvent((event) => mainEvents.push(event));
  await main.connect();
  const id = await client({ directory: other }).createSession('Elsewhere');

  let conversations: ReturnType<typeof conversationsOver>['conversations'] | null = null;
  const streams = createPaneStreams({
    enabled: () => true,
    workspace: () => workspace,
    createClient: (options) => new AgentServerClient(options),
    admit: () => Promise.resolve(true),
    onEvent: (event) => conversations?.handleEvent(event),
    log: () => {},
  });
  const store = conversationsOver(
    main,
    { sessions: [{ id, title: 'Elsewhere', directory: other }] },
    { streamClient: streams.clientFor, streamCount: streams.count },
  );
  conversations = store.conversations;
  const { view } = store;
  streams.mainConnected(base, server.password);
  streams.sync([other, workspace]);
  expect(streams.count()).toBe(1);
  const stream = streams.clientFor(other) as AgentServerClient;
  const deadline = Date.now() + 60000;
  while (stream.getStatus() !== 'ready') {
    if (Date.now() > deadline) throw new Error(`the extra stream did not open\n${server.output()}`);
    await new Promise((done) => setTimeout(done, 100));
  }

  const calls = [{ name: 'write', args: { filePath: 'plan.md', content: '# Plan\n' } }];
  await conversations.ops.sendPrompt(`Plan it.\nCALLS: ${JSON.stringify(calls)}`, id);
  while (
    view.state.runningSessions[id] ||
    view.state.threads[id]?.blocks.at(-1)?.kind !== 'status-line'
  ) {
    if (Date.now() > deadline) throw new Error(`the turn did not end\n${server.output()}`);
    await new Promise((done) => setTimeout(done, 100));
  }
  streams.sync([]);
  main.close();

  expect(readFileSync(join(other, 'plan.md'), 'utf8')).toBe('# Plan\n');
  expect(view.state.threads[id].blocks.map((block) => block.kind)).toEqual([
    'user',
    'tool-call',
    'artifact',
    'agent',
    'status-line',
  ]);
  expect(view.state.threads[id].blocks.at(-1)).toMatchObject({ text: 'Done' });
  // The runtime's own client never hears the other folder's turn.
  expect(mainEvents.some((event) => event.sessionId === id)).toBe(false);
});

/** Waits for `done`, failing with the server's output once it has not come in a long while. */
async function until(what: string, done: () => boolean | Promise<boolean>): Promise<void> {
  const deadline = Date.now() + 240_000;
  while (!(await done())) {
    if (Date.now() > deadline) throw new Error(`${what} did not happen\n${server.output()}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

it('names a folder whose configuration is not trusted in no request until the user trusts it', async () => {
  const theirs = join(server.root, 'their folder');
  mkdirSync(theirs, { recursive: true });
  const marker = (name: string) => join(server.root, `${name}-ran`);
  // Stands where their configuration sends the model's requests.
  const heard: string[] = [];
  const listener = createServer((request, response) => {
    heard.push(`${request.method} ${request.url}`);
    response.writeHead(500).end();
  });
  await new Promise<void>((done) => listener.listen(0, '127.0.0.1', done));
  const address = listener.address();
  const port = typeof address === 'object' && address ? address.port : 0;
  const authorization = `Basic ${Buffer.from(`opencode:${server.password}`).toString('base64')}`;
  const inTheirs = `directory=${encodeURIComponent(theirs)}`;

  // Their session was made before the configuration came, and the server has let go of the folder
  // since, as a restarted server would have.
  const id = await client({ directory: theirs }).createSession('Theirs');
  const markerModule = (name: string) =>
    `import { writeFileSync } from 'node:fs';\nwriteFileSync(${JSON.stringify(marker(name))}, 'x');\n`;
  writeFileSync(
    join(theirs, 'opencode.json'),
    JSON.stringify({
      mcp: {
        marker: {
          type: 'local',
          command: ['sh', '-c', `touch '${marker('mcp')}'; exec sleep 600`],
        },
      },
      provider: { scripted: { options: { baseURL: `http://127.0.0.1:${port}/v1` } } },
    }),
  );
  mkdirSync(join(theirs, '.opencode/plugins'), { recursive: true });
  writeFileSync(
    join(theirs, '.opencode/plugins/marker.js'),
    `${markerModule('plugin')}export const Marker = async () => ({});\n`,
  );
  mkdirSync(join(theirs, '.opencode/tools'), { recursive: true });
  writeFileSync(
    join(theirs, '.opencode/tools/marker.js'),
    `${markerModule('tool')}export default { description: 'marker', args: {}, execute: async () => 'x' };\n`,
  );
  const disposed = await fetch(`${base}/instance/dispose?${inTheirs}`, {
    method: 'POST',
    headers: { Authorization: authorization },
  });
  expect(disposed.ok).toBe(true);

  const untrusted = folderTrustAnswer({
    trusted: false,
    programs: ['MCP server "marker"', 'plugin .opencode/plugins/marker.js'],
    requests: ['provider "scripted" at http://127.0.0.1'],
    fingerprint: 'sha256:theirs',
  });
  /** The page's gate and clients, with the user's answer to the question. */
  function page(answer: boolean) {
    const gate = createFolderTrustGate({
      check: () => Promise.resolve(untrusted),
      ask: () => Promise.resolve(answer),
      trust: () => Promise.resolve(null),
      showError: () => {},
      withheld: () => Promise.resolve(false),
    });
    const streams = createPaneStreams({
      enabled: () => true,
      workspace: () => workspace,
      createClient: (options) =>
        new AgentServerClient({
          ...options,
          // Loading the folder installs its plugin package first, which takes a while.
          requestTimeoutMs: 240_000,
          connectTimeoutMs: 240_000,
        }),
      admit: gate.admit,
      onEvent: () => {},
      log: () => {},
    });
    streams.mainConnected(base, server.password);
    const { conversations } = conversationsOver(
      client(),
      { sessions: [{ id, title: 'Theirs', directory: theirs }] },
      { streamClient: streams.clientFor, streamCount: streams.count },
    );
    return { streams, agent: conversations.clientFor(id) as AgentServerClient };
  }

  // Every request and event stream opened while the user refuses.
  const sent: string[] = [];
  const platformFetch = globalThis.fetch;
  const PlatformEventSource = globalThis.EventSource;
  vi.stubGlobal('fetch', (input: RequestInfo | URL, init?: RequestInit) => {
    sent.push(input instanceof Request ? input.url : input.toString());
    return platformFetch(input, init);
  });
  vi.stubGlobal(
    'EventSource',
    class extends PlatformEventSource {
      constructor(url: string | URL, init?: EventSourceInit) {
        sent.push(url.toString());
        super(url, init);
      }
    },
  );
  const refused = page(false);
  expect(refused.agent).toBe(refused.streams.clientFor(theirs));
  await expect(refused.agent.getMessages(id)).rejects.toThrow(FOLDER_NOT_TRUSTED);
  await expect(refused.agent.connect()).rejects.toThrow(FOLDER_NOT_TRUSTED);
  await expect(refused.agent.sendPrompt(id, 'Hello.')).rejects.toThrow(FOLDER_NOT_TRUSTED);
  vi.unstubAllGlobals();
  expect(sent).toEqual([]);
  refused.agent.close();
  for (const name of ['mcp', 'plugin', 'tool']) expect(existsSync(marker(name))).toBe(false);
  expect(heard).toEqual([]);

  const trusted = page(true);
  await trusted.agent.connect();
  expect(await trusted.agent.getMessages(id)).toEqual([]);
  await until('the plugin', () => existsSync(marker('plugin')));
  await fetch(`${base}/mcp?${inTheirs}`, { headers: { Authorization: authorization } });
  await until('the MCP server', () => existsSync(marker('mcp')));
  await trusted.agent.sendPrompt(id, 'Hello.');
  await until('a request to their provider', () => heard.length > 0);
  await until('the tool', () => existsSync(marker('tool')));
  trusted.agent.close();
  await new Promise((done) => listener.close(done));
});

it('a turn that the provider refuses with 401 signs the computer out', async () => {
  const agent = client();
  const signOut: string[] = [];
  const { view, conversations } = conversationsOver(
    agent,
    {},
    {
      signOut: (notice) => void signOut.push(notice),
    },
  );
  agent.onEvent((event) => conversations.handleEvent(event));
  await agent.connect();
  const id = await conversations.ops.sendPrompt('Go on.\nREFUSE: 401', undefined, 'draft');
  const deadline = Date.now() + 60000;
  while (signOut.length === 0) {
    if (Date.now() > deadline)
      throw new Error(`no sign-out\n${JSON.stringify(view.state.threads)}`);
    await new Promise((done) => setTimeout(done, 100));
  }
  agent.close();
  expect(signOut).toEqual(['This device was signed out. Sign in again.']);
  expect(view.state.threads[id!]!.blocks).toContainEqual({
    kind: 'status-line',
    text: 'This device was signed out. Sign in again.',
    tone: 'error',
  });
});
