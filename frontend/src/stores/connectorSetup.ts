// The long set-up tasks of the connectors and the browser control: kept here rather than in the
// settings page so that their progress survives leaving the page. The shell subscribes the store to
// the back end's progress lines once per page.
import { create } from 'zustand';
import { errorText } from '../bridge/channel';
import {
  agentBrowserBin,
  browserMcpBin,
  closeAgentBrowser,
  detectChrome,
  getProxySetting,
  onSetupProgress,
  openExternal,
  removeConfigEntry,
  setupJupyter,
  setupScienceMcp,
  startJupyter,
} from '../bridge/commands';
import {
  BROWSER_SERVER,
  PRIVATE_BROWSER,
  browserControlConfig,
  type BrowserForm,
} from '../core/browserControl';
import type { McpServerConfig } from '../core/mcpServers';
import { proxySetting } from '../core/runtimeSettings';
import { localConnectorConfig, type ScienceConnector } from '../core/scienceConnectors';
import { i18n } from '../i18n';
import { useSessionStore } from './session';
import { showErrorToast, showSuccessToast } from './toasts';

export const SIGN_IN_POLL_MS = 2000;
export const SIGN_IN_LIMIT_MS = 5 * 60 * 1000;
export const SIGN_IN_TIMED_OUT = 'Sign-in did not complete in time';

export interface ConnectorSetupState {
  jupyterBusy: boolean;
  connectorId: string | null;
  /** The latest progress line of the set-up that runs. */
  line: string | null;
  browserBusy: boolean;
  /** Raised at the end of every set-up; the settings page reloads its data when it changes. */
  generation: number;
  /** Subscribes to the progress lines; answers the unsubscribe function. */
  listen: () => () => void;
  enableConnector: (connector: ScienceConnector, key: string) => Promise<void>;
  enableJupyter: () => Promise<void>;
  enableBrowser: (form: BrowserForm) => Promise<void>;
}

/** What the set-ups reach outside the store; tests hand in their own. */
export interface ConnectorSetupDeps {
  agent: () => {
    addMcpServer: (name: string, config: McpServerConfig) => Promise<void>;
    listMcpServers: () => Promise<{ name: string; status: unknown }[]>;
    startMcpOAuth: (name: string) => Promise<unknown>;
  } | null;
  removeConfigEntry: (section: string, key: string) => Promise<void>;
  openUrl: (url: string) => void;
  setupScienceMcp: (pkg: string) => Promise<unknown>;
  setupJupyter: () => Promise<unknown>;
  startJupyter: () => Promise<unknown>;
  agentBrowserBin: () => Promise<unknown>;
  browserMcpBin: () => Promise<unknown>;
  detectChrome: () => Promise<unknown>;
  getProxySetting: () => Promise<unknown>;
  closeAgentBrowser: () => Promise<void>;
  reconnect: () => Promise<unknown>;
  loadCatalog: () => Promise<void>;
  success: (message: string) => void;
  failure: (message: string) => void;
  text: (key: string, values?: Record<string, string>) => string;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
}

const textOf = (value: unknown, what: string): string => {
  if (typeof value !== 'string' || !value) throw new Error(`${what} not found`);
  return value;
};

const label = (deps: ConnectorSetupDeps, connector: ScienceConnector) =>
  deps.text(`settings:mcp.catalogue.${connector.id}.label`);

export function connectorSetupState(
  deps: ConnectorSetupDeps,
  set: (partial: Partial<ConnectorSetupState>) => void,
  get: () => ConnectorSetupState,
): ConnectorSetupState {
  const connected = () => {
    const agent = deps.agent();
    if (!agent) throw new Error('the agent runtime is not connected');
    return agent;
  };
  const finished = () => set({ line: null, generation: get().generation + 1 });

  async function waitForSignIn(id: string) {
    const agent = connected();
    const started = deps.now();
    for (;;) {
      await deps.sleep(SIGN_IN_POLL_MS);
      const servers = await agent.listMcpServers().catch(() => []);
      const status = servers.find((server) => server.name === id)?.status;
      if (status === 'connected') return;
      if (status === 'failed' || deps.now() - started >= SIGN_IN_LIMIT_MS)
        throw new Error(SIGN_IN_TIMED_OUT);
    }
  }

  async function enableRemote(connector: Extract<ScienceConnector, { type: 'remote' }>) {
    const agent = connected();
    await agent.addMcpServer(connector.id, { type: 'remote', url: connector.url, enabled: true });
    try {
      const answer = await agent.startMcpOAuth(connector.id);
      set({ line: deps.text('settings:mcp.waitingForSignIn') });
      const address = (answer as { authorizationUrl?: unknown } | null)?.authorizationUrl;
      if (typeof address === 'string') deps.openUrl(address);
      await waitForSignIn(connector.id);
    } catch (error) {
      // A half-added hosted server would keep asking for a sign-in on every start.
      await deps.removeConfigEntry('mcp', connector.id).catch(() => undefined);
      throw error;
    }
  }

  async function enableLocal(connector: Extract<ScienceConnector, { type: 'local' }>, key: string) {
    deps.success(deps.text('settings:mcp.settingUpToast', { label: label(deps, connector) }));
    const interpreter = textOf(await deps.setupScienceMcp(connector.pkg), 'connector python');
    const config = localConnectorConfig(connector, interpreter, key);
    await connected().addMcpServer(connector.id, config);
  }

  return {
    jupyterBusy: false,
    connectorId: null,
    line: null,
    browserBusy: false,
    generation: 0,
    listen: () => onSetupProgress(({ line }) => set({ line })),

    async enableConnector(connector, key) {
      if (get().connectorId) return;
      set({ connectorId: connector.id, line: null });
      try {
        if (connector.type === 'remote') await enableRemote(connector);
        else await enableLocal(connector, key);
        deps.success(deps.text('settings:mcp.enabledToast', { label: label(deps, connector) }));
        await deps.loadCatalog();
      } catch (error) {
        deps.failure(
          deps.text('settings:mcp.setupFailed', {
            label: label(deps, connector),
            error: errorText(error),
          }),
        );
      } finally {
        set({ connectorId: null });
        finished();
      }
    },

    async enableJupyter() {
      if (get().jupyterBusy) return;
      set({ jupyterBusy: true, line: null });
      try {
        deps.success(deps.text('settings:mcp.jupyter.settingUpToast'));
        await deps.setupJupyter();
        const started = (await deps.startJupyter()) as Record<string, unknown> | null;
        const { url, token, mcp_command: command } = started ?? {};
        if (typeof url !== 'string' || typeof token !== 'string' || typeof command !== 'string')
          throw new Error('setup finished incomplete');
        await connected().addMcpServer('jupyter', {
          type: 'local',
          command: [command],
          enabled: true,
          environment: { JUPYTER_URL: url, JUPYTER_TOKEN: token, ALLOW_IMG_OUTPUT: 'true' },
        });
        deps.success(deps.text('settings:mcp.jupyter.enabledToast'));
        await deps.loadCatalog();
      } catch (error) {
        deps.failure(deps.text('settings:mcp.jupyter.failed', { error: errorText(error) }));
      } finally {
        set({ jupyterBusy: false });
        finished();
      }
    },

    async enableBrowser(form) {
      if (get().browserBusy) return;
      set({ browserBusy: true, line: null });
      try {
        const privateBrowser = form.browseAs === PRIVATE_BROWSER;
        const agentBrowser = textOf(await deps.agentBrowserBin(), 'agent-browser');
        const browserProxy = textOf(await deps.browserMcpBin(), 'browser MCP proxy');
        const chrome = privateBrowser
          ? null
          : ((await deps.detectChrome()) as { path?: unknown } | null)?.path;
        const proxy = proxySetting(await deps.getProxySetting())?.effective ?? null;
        const built = browserControlConfig(form, {
          agentBrowser,
          browserProxy,
          chrome: typeof chrome === 'string' ? chrome : null,
          proxy,
        });
        if ('error' in built) throw new Error(built.error);
        const agent = connected();
        await deps.closeAgentBrowser();
        const existing = (await agent.listMcpServers().catch(() => [])).some(
          (server) => server.name === BROWSER_SERVER,
        );
        if (existing) {
          await deps.removeConfigEntry('mcp', BROWSER_SERVER);
          await deps.reconnect();
        }
        await (deps.agent() ?? agent).addMcpServer(BROWSER_SERVER, built.config);
        deps.success(deps.text('settings:browser.enabledToast'));
        await deps.loadCatalog();
      } catch (error) {
        deps.failure(deps.text('settings:browser.failed', { error: errorText(error) }));
      } finally {
        set({ browserBusy: false });
        finished();
      }
    },
  };
}

export const useConnectorSetupStore = create<ConnectorSetupState>()((set, get) =>
  connectorSetupState(
    {
      agent: () => useSessionStore.getState().agentClient(),
      removeConfigEntry,
      openUrl: openExternal,
      setupScienceMcp,
      setupJupyter,
      startJupyter,
      agentBrowserBin,
      browserMcpBin,
      detectChrome,
      getProxySetting,
      closeAgentBrowser,
      reconnect: () => useSessionStore.getState().connectRetry(),
      loadCatalog: () => useSessionStore.getState().loadCatalog(),
      success: showSuccessToast,
      failure: showErrorToast,
      text: (key, values) => i18n.t(key, values),
      sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      now: () => Date.now(),
    },
    set,
    get,
  ),
);
