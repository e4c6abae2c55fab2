import { afterEach, describe, expect, it, vi } from 'vitest';
import { AgentConnection, type AgentStatus } from './agentConnection';
import { AgentServerClient, type AgentServerClientOptions } from './agentServerClient';
import { basicCredential } from './agentServerHttp';
import { FOLDER_NOT_TRUSTED } from '../core/folderTrust';
import { createConnectionLoop } from './connectionLoop';
import {
  NOT_CONNECTED,
  type ConnectionDeps,
  type ConnectionFields,
  type RuntimeBackend,
  type RuntimeFailure,
} from './connectionTypes';

/** Stands in for the agent-server client: each connect takes the next scripted outcome. */
class ScriptedClient extends AgentConnection {
  closed = false;
  constructor(
    readonly options: AgentServerClientOptions,
    private readonly outcome: Error | 'ok',
  ) {
    super();
  }
  connect(): Promise<void> {
    this.setStatus('connecting');
    if (this.outcome === 'ok') {
      this.setStatus('ready');
      return Promise.resolve();
    }
    this.setStatus('error');
    return Promise.reject(this.outcome);
  }
  close() {
    this.closed = true;
    this.setStatus('offline');
  }
  report(status: AgentStatus) {
    this.setStatus(status);
  }
  setDefaultModel = vi.fn(() => Promise.resolve());
  getDefaultModel = () => Promise.resolve('zen/big');
  listProviders = () => Promise.resolve([{ id: 'zen' }, { id: 'local' }]);
  clearDefaultCustomModelContextLimits = () => Promise.resolve();
}

const refused = () => new Error('Could not open OpenCode event stream');

interface Setup {
  outcomes?: (Error | 'ok')[];
  failures?: (RuntimeFailure | null)[];
  mode?: { desktop: boolean; browserMode: boolean };
  realClient?: (options: AgentServerClientOptions) => AgentServerClient;
  backend?: Partial<RuntimeBackend>;
  admitWorkspace?: (folder: string) => Promise<boolean>;
}

function harness(setup: Setup = {}) {
  const outcomes = [...(setup.outcomes ?? [])];
  const failures = [...(setup.failures ?? [])];
  let fields: ConnectionFields = {
    status: 'connecting',
    serverUrl: 'http://127.0.0.1:4096',
    workspace: null,
    webWorkspace: null,
    webReadOnly: false,
    approvalMode: 'approve',
    runtimeKind: 'opencode',
    acpAgentName: null,
    runtimeStartedAt: 0,
    error: null,
    modelSwitchError: null,
    switching: false,
    modelSwitching: false,
    defaultModel: null,
    startStep: null,
  };
  const shownStatuses: AgentStatus[] = [];
  const calls: string[] = [];
  const waits: number[] = [];
  const lines: string[] = [];
  const toasts: string[] = [];
  const clients: ScriptedClient[] = [];
  let startedAt = 100;
  const record =
    <T>(name: string, value: () => T) =>
    () => {
      calls.push(name);
      return Promise.resolve(value());
    };
  const backend: RuntimeBackend = {
    startRuntime: record('start', () => 'http://127.0.0.1:5000'),
    restartRuntime: record('restart', () => 'http://127.0.0.1:5001'),
    runtimeStartedAt: record('startedAt', () => ++startedAt),
    runtimeFailure: () =>
      Promise.resolve(failures.length > 1 ? failures.shift()! : (failures[0] ?? null)),
    runtimePassword: () => Promise.resolve('secret-password'),
    takeConfigQuarantineNotice: record('notice', () => '/data/opencode.json.broken'),
    workspacePath: () => Promise.resolve('/work/project'),
    getApprovalMode: () => Promise.resolve('full'),
    setApprovalMode: record('setApproval', () => undefined),
    setProxySetting: record('setProxy', () => undefined),
    detectTools: record('detectTools', () => []),
    clearResolvedArtifacts: () => void calls.push('clearArtifacts'),
    onSessionsChanged: () => {
      calls.push('subscribe');
      return () => {};
    },
    whoami: () => Promise.reject(new Error('HTTP 404')),
    gatewayToken: () => 'gateway-token',
    pageOrigin: () => 'http://192.168.1.5:4098',
    ...setup.backend,
  };
  const deps: ConnectionDeps = {
    backend,
    mode: setup.mode ?? { desktop: true, browserMode: false },
    get: () => fields,
    set: (changed) => {
      fields = { ...fields, ...changed };
      if (changed.status && shownStatuses.at(-1) !== changed.status)
        shownStatuses.push(changed.status);
    },
    createClient: (options) => {
      if (setup.realClient) return setup.realClient(options);
      const client = new ScriptedClient(options, outcomes.shift() ?? refused());
      clients.push(client);
      return client as unknown as AgentServerClient;
    },
    log: (line) => void lines.push(line),
    showError: (text) => void toasts.push(text),
    configRebuiltText: (path) => `rebuilt, old one at ${path}`,
    errorText: (error) => (error instanceof Error ? error.message : String(error)),
    sleep: (ms) => {
      waits.push(ms);
      return Promise.resolve();
    },
    now: () => 42,
    ...(setup.admitWorkspace ? { admitWorkspace: setup.admitWorkspace } : {}),
  };
  const loop = createConnectionLoop(deps);
  return { loop, fields: () => fields, shownStatuses, calls, waits, lines, toasts, clients };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('the connect loop', () => {
  it('connects on the fifth attempt after four starts and four short waits', async () => {
    const h = harness({ outcomes: [refused(), refused(), refused(), refused(), 'ok'] });
    expect(await h.loop.connectRetry()).toBe(true);
    expect(h.calls.filter((name) => name === 'start')).toHaveLength(4);
    expect(h.calls).not.toContain('restart');
    expect(h.waits).toEqual([250, 250, 250, 250]);
    expect(h.fields()).toMatchObject({
      status: 'ready',
      error: null,
      serverUrl: 'http://127.0.0.1:5000',
      workspace: '/work/project',
      approvalMode: 'full',
    });
    expect(h.shownStatuses).toEqual(['connecting', 'ready']);
    const client = h.clients.at(-1)!;
    expect(client.options).toEqual({
      baseUrl: 'http://127.0.0.1:5000',
      directory: '/work/project',
      password: 'secret-password',
    });
    expect(h.clients.slice(0, -1).every((earlier) => earlier.closed)).toBe(true);
    await vi.waitFor(() =>
      expect(h.toasts).toEqual(['rebuilt, old one at /data/opencode.json.broken']),
    );
  });

  it('restarts once, after the ninth failed attempt, then waits a second between tries', async () => {
    const h = harness();
    expect(await h.loop.connectRetry(12)).toBe(false);
    expect(h.calls.filter((name) => name === 'restart')).toHaveLength(1);
    const restart = h.calls.indexOf('restart');
    expect(h.calls.filter((name) => name === 'start').length).toBe(11);
    expect(h.calls.slice(0, restart).filter((name) => name === 'start')).toHaveLength(8);
    expect(h.calls[restart + 1]).toBe('startedAt');
    expect(h.fields().runtimeStartedAt).toBe(101);
    expect(h.waits).toEqual([...Array<number>(8).fill(250), 1000, 1000, 1000, 1000]);
    expect(h.fields()).toMatchObject({
      status: 'error',
      error: 'Could not open OpenCode event stream',
    });
    // Running out of attempts is not a reason to show the rebuilt-configuration notice.
    expect(h.calls).not.toContain('notice');
  });

  it('gives up as soon as the runtime has exited three more times, with its own message', async () => {
    const crash = (exits: number) => ({ exits, message: `opencode exited (${exits})` });
    const h = harness({ failures: [crash(2), crash(3), crash(4), crash(5), crash(6)] });
    expect(await h.loop.connectRetry()).toBe(false);
    expect(h.fields()).toMatchObject({ status: 'error', error: 'opencode exited (5)' });
    expect(h.lines).toContain('connect: giving up after 3 runtime exits');
    expect(h.clients).toHaveLength(3);
    await vi.waitFor(() => expect(h.toasts).toHaveLength(1));
  });

  it('keeps a short stream drop from showing, and shows a long one after two seconds', async () => {
    vi.useFakeTimers();
    const h = harness({ outcomes: ['ok'] });
    await h.loop.connectRetry();
    const client = h.clients[0]!;
    client.report('connecting');
    await vi.advanceTimersByTimeAsync(1900);
    client.report('ready');
    await vi.advanceTimersByTimeAsync(5000);
    expect(h.shownStatuses).toEqual(['connecting', 'ready']);
    client.report('connecting');
    await vi.advanceTimersByTimeAsync(2000);
    expect(h.fields().status).toBe('connecting');
    client.report('error');
    expect(h.shownStatuses).toEqual(['connecting', 'ready', 'connecting', 'error']);
  });

  it('shows a failed connect outside a loop as the error', async () => {
    const h = harness({ outcomes: [new Error('OpenCode /event returned 401')] });
    await h.loop.connect();
    expect(h.fields()).toMatchObject({ status: 'error', error: 'OpenCode /event returned 401' });
  });
});

describe('overlapping connects', () => {
  it('leave one live client, and a replaced client cannot report its failure', async () => {
    const { loop, fields, clients } = harness({ outcomes: ['ok', 'ok', 'ok'] });
    await Promise.all([loop.connect(), loop.connect(), loop.connect()]);
    const live = clients.filter((client) => !client.closed);
    expect(live).toHaveLength(1);
    expect(loop.client()).toBe(live[0]);
    expect(fields().status).toBe('ready');
    for (const stale of clients.filter((client) => client.closed)) stale.report('error');
    expect(fields()).toMatchObject({ status: 'ready', error: null });
  });
});

describe('bootstrap', () => {
  it('starts the runtime once for overlapping calls, then connects and subscribes', async () => {
    const h = harness({ outcomes: ['ok'] });
    const first = h.loop.bootstrap();
    const second = h.loop.bootstrap();
    expect(second).toBe(first);
    await Promise.all([first, second]);
    expect(h.calls.filter((name) => name === 'start')).toHaveLength(1);
    expect(h.calls).toContain('subscribe');
    expect(h.fields()).toMatchObject({ status: 'ready', runtimeStartedAt: 101 });
    expect(h.lines).toContain('bootstrap: runtime at http://127.0.0.1:5000');
    await h.loop.bootstrap();
    expect(h.calls.filter((name) => name === 'subscribe')).toHaveLength(1);
  });

  it.each([
    ['the agent answers', 'ok' as const, ['launching', 'connecting'], 'ready'],
    ['the runtime cannot start', 'no start' as const, ['launching'], 'error'],
    ['the agent never answers', 'no answer' as const, ['launching', 'connecting'], 'error'],
  ])('tells the steps of the first start and ends them when %s', async (_, how, seen, status) => {
    const steps: (string | null)[] = [];
    let h: ReturnType<typeof harness> | null = null;
    const note = () => void steps.push(h!.fields().startStep);
    h = harness({
      outcomes: how === 'ok' ? ['ok'] : [],
      backend: {
        startRuntime: () => {
          note();
          return how === 'no start'
            ? Promise.reject(new Error('opencode not found'))
            : Promise.resolve('http://127.0.0.1:5000');
        },
        workspacePath: () => {
          note();
          return Promise.resolve('/work/project');
        },
      },
    });
    await h.loop.bootstrap();
    expect([...new Set(steps)]).toEqual(seen);
    expect(h.fields()).toMatchObject({ status, startStep: null });
    // A later reconnection is no first start.
    steps.length = 0;
    await h.loop.connectRetry(1);
    expect(steps.every((step) => step === null)).toBe(true);
  });

  it('stops with the error when the runtime cannot start', async () => {
    const h = harness({
      backend: { startRuntime: () => Promise.reject(new Error('opencode not found')) },
    });
    await h.loop.bootstrap();
    expect(h.fields()).toMatchObject({ status: 'error', error: 'opencode not found' });
    expect(h.clients).toHaveLength(0);
    expect(h.lines).toContain('bootstrap FAILED: opencode not found');
  });

  it('connects without a folder in browser mode when the gateway does not say who we are', async () => {
    const h = harness({ outcomes: ['ok'], mode: { desktop: false, browserMode: true } });
    await h.loop.bootstrap();
    expect(h.clients[0]?.options).toEqual({
      baseUrl: 'http://192.168.1.5:4098',
      directory: undefined,
      password: 'gateway-token',
    });
    expect(h.calls).not.toContain('start');
    expect(h.fields().status).toBe('ready');
  });

  it('reads the folder and read-only mode from the gateway, preferring the page its own choice', async () => {
    const h = harness({
      outcomes: ['ok'],
      mode: { desktop: false, browserMode: true },
      backend: { whoami: () => Promise.resolve({ directory: '/srv/ws', mode: 'read-only' }) },
    });
    await h.loop.connectRetry();
    expect(h.clients[0]?.options.directory).toBe('/srv/ws');
    expect(h.fields().webReadOnly).toBe(true);
  });

  it('never writes the event credential to the log', async () => {
    const attempts: string[] = [];
    const h = harness({
      realClient: (options) =>
        new AgentServerClient({
          ...options,
          fetchImpl: (input: string | URL | Request) => {
            const url = input instanceof Request ? input.url : input.toString();
            attempts.push(url);
            if (url.includes('/event') && attempts.length < 3)
              return Promise.reject(new TypeError('fetch failed'));
            // An event stream that stays open.
            const body = url.includes('/event') ? new ReadableStream<Uint8Array>() : '{}';
            return Promise.resolve(new Response(body));
          },
        }),
    });
    expect(await h.loop.connectRetry()).toBe(true);
    const credential = basicCredential('opencode', 'secret-password');
    expect(attempts.some((url) => url.includes(encodeURIComponent(credential)))).toBe(true);
    for (const line of h.lines) {
      expect(line).not.toContain(credential);
      expect(line).not.toContain(encodeURIComponent(credential));
      expect(line).not.toContain('secret-password');
    }
    expect(h.lines).toContain('connect → http://127.0.0.1:5000');
  });
});

describe('reconnecting setters', () => {
  it('refuses a default model without a client', async () => {
    const h = harness();
    await expect(h.loop.setDefaultModel('zen/big')).rejects.toThrow(NOT_CONNECTED);
  });

  it('sets the model, reconnects and logs what the server now says', async () => {
    const h = harness({ outcomes: ['ok', 'ok'] });
    await h.loop.connectRetry();
    await h.loop.setDefaultModel('zen/big');
    expect(h.clients[0]?.setDefaultModel).toHaveBeenCalledWith('zen/big');
    expect(h.fields()).toMatchObject({
      defaultModel: 'zen/big',
      switching: false,
      modelSwitching: false,
      modelSwitchError: null,
    });
    expect(h.loop.lastModelChoice()).toEqual({ model: 'zen/big', at: 42 });
    expect(h.lines).toContain('[provider] applied=zen/big providers=[zen,local]');
  });

  it('fails with the loop error when the runtime does not come back, and clears the flags', async () => {
    const crash = { exits: 0, message: 'runtime exited' };
    const h = harness({
      outcomes: ['ok'],
      failures: [
        null,
        null,
        { ...crash, exits: 1 },
        { ...crash, exits: 2 },
        { ...crash, exits: 3 },
      ],
    });
    await h.loop.connectRetry();
    await expect(h.loop.setDefaultModel('zen/big')).rejects.toThrow('runtime exited');
    expect(h.fields()).toMatchObject({
      modelSwitchError: 'runtime exited',
      switching: false,
      modelSwitching: false,
    });
    expect(h.lines).toContain('[provider] setDefaultModel FAILED (zen/big): runtime exited');
  });

  it('names the workspace to a relaunched server only once it is admitted anew', async () => {
    const answers = [true, false, true];
    const admitWorkspace = vi.fn(() => Promise.resolve(answers.shift() ?? false));
    const h = harness({ outcomes: ['ok', 'ok'], admitWorkspace });
    await h.loop.connectRetry();
    await h.loop.reloadRuntimeConfig(() => Promise.resolve());
    expect(admitWorkspace.mock.calls).toEqual([
      ['/work/project'],
      ['/work/project'],
      ['/work/project'],
    ]);
    expect(h.clients).toHaveLength(2);
    expect(h.lines).toContain(`connect FAILED: ${FOLDER_NOT_TRUSTED}`);
    expect(h.fields()).toMatchObject({ status: 'ready' });
  });

  it('changes the approval mode through the back end and reconnects', async () => {
    const h = harness({ outcomes: ['ok'] });
    await h.loop.setApprovalMode('full');
    expect(h.calls.slice(0, 1)).toEqual(['setApproval']);
    expect(h.fields()).toMatchObject({ status: 'ready', switching: false });
  });
});
