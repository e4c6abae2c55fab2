import { describe, expect, it, vi } from 'vitest';
import { PRIVATE_BROWSER } from '../core/browserControl';
import { SCIENCE_CONNECTORS } from '../core/scienceConnectors';
import {
  SIGN_IN_LIMIT_MS,
  connectorSetupState,
  type ConnectorSetupDeps,
  type ConnectorSetupState,
} from './connectorSetup';

const elicit = SCIENCE_CONNECTORS.find((connector) => connector.id === 'elicit')!;
const geo = SCIENCE_CONNECTORS.find((connector) => connector.id === 'geo-mcp')!;

/** A store over fake surroundings whose clock moves only when the set-up sleeps. */
function setUp(statuses: () => string, overrides: Partial<ConnectorSetupDeps> = {}) {
  let clock = 0;
  const configured = new Map<string, unknown>();
  const agent = {
    addMcpServer: vi.fn((name: string, config: unknown) => {
      configured.set(name, config);
      return Promise.resolve();
    }),
    listMcpServers: vi.fn(() =>
      Promise.resolve([...configured.keys()].map((name) => ({ name, status: statuses() }))),
    ),
    startMcpOAuth: vi.fn(() =>
      Promise.resolve({ authorizationUrl: 'https://sign-in.example/authorize' }),
    ),
  };
  const deps: ConnectorSetupDeps = {
    agent: () => agent,
    removeConfigEntry: vi.fn((_section: string, key: string) => {
      configured.delete(key);
      return Promise.resolve();
    }),
    openUrl: vi.fn(),
    setupScienceMcp: vi.fn(() => Promise.resolve('C:\\x\\Scripts\\python.exe')),
    setupJupyter: vi.fn(() => Promise.resolve(null)),
    startJupyter: vi.fn(() => Promise.resolve(null)),
    agentBrowserBin: vi.fn(() => Promise.resolve('/opt/tamsu/agent-browser')),
    browserMcpBin: vi.fn(() => Promise.resolve('/opt/tamsu/tamsu')),
    detectChrome: vi.fn(() => Promise.resolve({ path: '/usr/bin/chromium', kind: 'chrome' })),
    getProxySetting: vi.fn(() => Promise.resolve(null)),
    closeAgentBrowser: vi.fn(() => Promise.resolve(undefined)),
    reconnect: vi.fn(() => Promise.resolve(true)),
    loadCatalog: vi.fn(() => Promise.resolve(undefined)),
    success: vi.fn(),
    failure: vi.fn(),
    text: (key, values) => `${key}${values ? ' ' + JSON.stringify(values) : ''}`,
    sleep: (ms) => {
      clock += ms;
      return Promise.resolve();
    },
    now: () => clock,
    ...overrides,
  };
  let state: ConnectorSetupState;
  const set = (partial: Partial<ConnectorSetupState>) => {
    state = { ...state, ...partial };
  };
  state = connectorSetupState(deps, set, () => state);
  return { deps, agent, configured, store: () => state, elapsed: () => clock };
}

describe('enabling a hosted connector', () => {
  it('removes its entry and reports the time-out when the sign-in never completes', async () => {
    const { deps, configured, store, elapsed } = setUp(() => 'needs_auth');
    await store().enableConnector(elicit, '');
    expect(deps.openUrl).toHaveBeenCalledWith('https://sign-in.example/authorize');
    expect(elapsed()).toBeGreaterThanOrEqual(SIGN_IN_LIMIT_MS);
    expect(elapsed()).toBeLessThan(SIGN_IN_LIMIT_MS + 5000);
    expect(configured.has('elicit')).toBe(false);
    expect(deps.failure).toHaveBeenCalledWith(
      expect.stringMatching(/setupFailed.*"error":"Sign-in did not complete in time"/),
    );
    expect(store()).toMatchObject({ connectorId: null, line: null, generation: 1 });
  });

  it('keeps its entry once the server reports it connected', async () => {
    let polls = 0;
    const { deps, configured, store } = setUp(() => (++polls > 2 ? 'connected' : 'needs_auth'));
    await store().enableConnector(elicit, '');
    expect(configured.has('elicit')).toBe(true);
    expect(deps.failure).not.toHaveBeenCalled();
    expect(deps.loadCatalog).toHaveBeenCalled();
  });
});

describe('enabling a local connector', () => {
  it('runs the program beside the interpreter with the typed key', async () => {
    const { configured, store } = setUp(() => 'connected');
    await store().enableConnector(geo, ' ana@lab.org ');
    expect(configured.get('geo-mcp')).toEqual({
      type: 'local',
      enabled: true,
      command: ['C:\\x\\Scripts\\geo-mcp.exe'],
      environment: { GEOMCP_EMAIL: 'ana@lab.org' },
    });
  });

  it('adds nothing when the package cannot be set up', async () => {
    const { deps, configured, store } = setUp(() => 'connected', {
      setupScienceMcp: vi.fn(() => Promise.reject(new Error('uv failed'))),
    });
    await store().enableConnector(geo, 'ana@lab.org');
    expect(configured.size).toBe(0);
    expect(deps.failure).toHaveBeenCalledWith(expect.stringContaining('uv failed'));
  });
});

describe('enabling the browser control', () => {
  it('refuses a profile with an allow-list and leaves the agent as it was', async () => {
    const { deps, agent, store } = setUp(() => 'connected');
    await store().enableBrowser({
      browseAs: '/home/ana/.config/chromium/Default',
      tools: 'core',
      allowedDomains: 'example.org',
      headed: false,
    });
    expect(deps.failure).toHaveBeenCalledWith(
      expect.stringContaining('A Chrome profile cannot be combined with a domain allowlist'),
    );
    expect(deps.closeAgentBrowser).not.toHaveBeenCalled();
    expect(deps.removeConfigEntry).not.toHaveBeenCalled();
    expect(agent.addMcpServer).not.toHaveBeenCalled();
    expect(store()).toMatchObject({ browserBusy: false, generation: 1 });
  });

  it('replaces an existing server and reconnects before adding the new one', async () => {
    const { deps, configured, store } = setUp(() => 'connected');
    configured.set('veyra-browser', { type: 'local', command: ['old'] });
    await store().enableBrowser({
      browseAs: PRIVATE_BROWSER,
      tools: 'all',
      allowedDomains: '',
      headed: true,
    });
    expect(deps.removeConfigEntry).toHaveBeenCalledWith('mcp', 'veyra-browser');
    expect(deps.reconnect).toHaveBeenCalled();
    expect(deps.detectChrome).not.toHaveBeenCalled();
    expect(configured.get('veyra-browser')).toMatchObject({
      command: [
        '/opt/tamsu/tamsu',
        '--browser-mcp',
        '/opt/tamsu/agent-browser',
        'mcp',
        '--tools',
        'all',
      ],
    });
  });
});
