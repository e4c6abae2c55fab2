// The agent's browser control is one MCP server: the browser proxy in front of agent-browser,
// configured through its environment. This turns the settings form into that server and back.
import type { LocalMcpConfig } from './mcpServers';
import { asObject, objectOrEmpty } from './jsonShape';

export const BROWSER_SERVER = 'veyra-browser';
/** The form's choice of the downloaded browser rather than the user's Chrome. */
export const PRIVATE_BROWSER = '__private__';
/** The form's choice of the user's Chrome with a fresh, logged-out profile. */
export const ISOLATED_PROFILE = 'isolated';
export const TOOL_SETS = ['core', 'core,network', 'all'] as const;
export type ToolSet = (typeof TOOL_SETS)[number];

export interface BrowserForm {
  /** A profile folder, `ISOLATED_PROFILE` or `PRIVATE_BROWSER`. */
  browseAs: string;
  tools: ToolSet;
  allowedDomains: string;
  headed: boolean;
}

export interface BrowserPrograms {
  agentBrowser: string;
  browserProxy: string;
  /** The detected Chrome; ignored for the private browser. */
  chrome: string | null;
  /** The proxy in force, handed on so the browser takes the same route as the agent. */
  proxy: string | null;
}

export const PROFILE_WITH_ALLOWLIST = 'A Chrome profile cannot be combined with a domain allowlist';

export function allowedDomainList(text: string): string[] {
  return text
    .split(/[\n,]/)
    .map((domain) => domain.trim())
    .filter(Boolean);
}

/** The server for a form, or the reason it cannot be built. */
export function browserControlConfig(
  form: BrowserForm,
  programs: BrowserPrograms,
): { config: LocalMcpConfig } | { error: string } {
  const privateBrowser = form.browseAs === PRIVATE_BROWSER;
  const profile = !privateBrowser && form.browseAs !== ISOLATED_PROFILE ? form.browseAs : '';
  const domains = allowedDomainList(form.allowedDomains);
  // A logged-in profile can reach anything through its own cookies and links; a list would
  // promise a limit the profile does not keep.
  if (profile && domains.length > 0) return { error: PROFILE_WITH_ALLOWLIST };
  const environment: Record<string, string> = {
    AGENT_BROWSER_NAMESPACE: 'veyra-desktop',
    AGENT_BROWSER_IDLE_TIMEOUT_MS: '600000',
  };
  if (profile) environment.AGENT_BROWSER_PROFILE = profile;
  if (!privateBrowser && programs.chrome)
    environment.AGENT_BROWSER_EXECUTABLE_PATH = programs.chrome;
  if (form.headed) environment.AGENT_BROWSER_HEADED = 'true';
  if (programs.proxy) environment.AGENT_BROWSER_PROXY = programs.proxy;
  if (domains.length > 0) environment.AGENT_BROWSER_ALLOWED_DOMAINS = domains.join(',');
  return {
    config: {
      type: 'local',
      enabled: true,
      command: [
        programs.browserProxy,
        '--browser-mcp',
        programs.agentBrowser,
        'mcp',
        '--tools',
        form.tools,
      ],
      environment,
    },
  };
}

/** Chrome with a fresh profile until the page learns there is no Chrome. */
export const DEFAULT_BROWSER_FORM: BrowserForm = {
  browseAs: ISOLATED_PROFILE,
  tools: 'core',
  allowedDomains: '',
  headed: false,
};

/** The form that shows a configured server again, or null when there is none to show. */
export function browserFormOf(config: unknown): BrowserForm | null {
  const record = asObject(config);
  if (!record) return null;
  if (record.type !== 'local') return null;
  const environment = objectOrEmpty(record.environment);
  const text = (name: string) => {
    const value = environment[name];
    return typeof value === 'string' ? value : '';
  };
  const command: unknown[] = Array.isArray(record.command) ? record.command : [];
  const toolsAt = command.indexOf('--tools');
  const named = toolsAt >= 0 ? command[toolsAt + 1] : undefined;
  const tools = TOOL_SETS.find((set) => set === named) ?? 'core';
  return {
    browseAs: text('AGENT_BROWSER_EXECUTABLE_PATH')
      ? text('AGENT_BROWSER_PROFILE') || ISOLATED_PROFILE
      : PRIVATE_BROWSER,
    tools,
    allowedDomains: text('AGENT_BROWSER_ALLOWED_DOMAINS')
      .split(',')
      .map((domain) => domain.trim())
      .filter(Boolean)
      .join('\n'),
    headed: text('AGENT_BROWSER_HEADED') === 'true',
  };
}

const BROWSER_NAMES: Record<string, string> = {
  chrome: 'Google Chrome',
  chromium: 'Chromium',
  edge: 'Microsoft Edge',
  brave: 'Brave',
};

export function browserName(kind: string): string {
  return BROWSER_NAMES[kind.toLowerCase()] ?? kind;
}
