// The science connectors offered for one click: most are Python packages installed into the
// connectors' own environment, one is a hosted server signed in through the browser.
import type { LocalMcpConfig } from './mcpServers';

interface ConnectorBase {
  id: string;
  /** Where the connector's code comes from, shown under its description. */
  source: string;
}

export interface LocalConnector extends ConnectorBase {
  type: 'local';
  pkg: string;
  run: { module: string; args?: string[] } | { bin: string };
  key?: { env: string; required: boolean; url: string };
  hasInstallNote?: boolean;
}

export interface RemoteConnector extends ConnectorBase {
  type: 'remote';
  url: string;
  auth: 'oauth';
}

export type ScienceConnector = LocalConnector | RemoteConnector;

export const SCIENCE_CONNECTORS: readonly ScienceConnector[] = [
  {
    id: 'paper-search',
    type: 'local',
    pkg: 'paper-search-mcp',
    run: { module: 'paper_search_mcp.server' },
    source: 'github.com/openags/paper-search-mcp',
  },
  {
    id: 'biomcp',
    type: 'local',
    pkg: 'biomcp-python',
    run: { module: 'biomcp', args: ['run'] },
    source: 'github.com/genomoncology/biomcp',
  },
  {
    id: 'geo-mcp',
    type: 'local',
    pkg: 'geo-mcp',
    run: { bin: 'geo-mcp' },
    key: {
      env: 'GEOMCP_EMAIL',
      required: true,
      url: 'https://www.ncbi.nlm.nih.gov/books/NBK25497/',
    },
    source: 'pypi.org/project/geo-mcp',
  },
  {
    id: 'materials-project',
    type: 'local',
    pkg: 'mcp-materials-project',
    run: { bin: 'mcp-materials-project' },
    key: { env: 'MP_API_KEY', required: false, url: 'https://next-gen.materialsproject.org/api' },
    hasInstallNote: true,
    source: 'pypi.org/project/mcp-materials-project',
  },
  {
    id: 'fred',
    type: 'local',
    pkg: 'fred-mcp',
    run: { bin: 'fred-mcp' },
    key: {
      env: 'FRED_API_KEY',
      required: false,
      url: 'https://fred.stlouisfed.org/docs/api/api_key.html',
    },
    source: 'pypi.org/project/fred-mcp',
  },
  {
    id: 'spaceweather',
    type: 'local',
    pkg: 'spaceweather-mcp',
    run: { bin: 'spaceweather-mcp' },
    source: 'pypi.org/project/spaceweather-mcp',
  },
  {
    id: 'open-meteo',
    type: 'local',
    pkg: 'mcp-weather-server',
    run: { module: 'mcp_weather_server' },
    source: 'pypi.org/project/mcp-weather-server',
  },
  {
    id: 'usgs-water',
    type: 'local',
    pkg: 'usgs-mcp',
    run: { bin: 'usgs-mcp' },
    source: 'pypi.org/project/usgs-mcp',
  },
  {
    id: 'elicit',
    type: 'remote',
    url: 'https://mcp.elicit.com/mcp',
    auth: 'oauth',
    source: 'elicit.com · docs.elicit.com',
  },
];

/** The folder of an interpreter, in whichever separator its path uses. */
function interpreterFolder(interpreter: string): { folder: string; separator: string } {
  const separator = interpreter.includes('\\') ? '\\' : '/';
  return { folder: interpreter.slice(0, interpreter.lastIndexOf(separator)), separator };
}

/** How the agent runs a connector installed beside `interpreter`, with the key the user typed. */
export function localConnectorConfig(
  connector: LocalConnector,
  interpreter: string,
  key: string,
): LocalMcpConfig {
  let command: string[];
  if ('bin' in connector.run) {
    const { folder, separator } = interpreterFolder(interpreter);
    const suffix = interpreter.toLowerCase().endsWith('.exe') ? '.exe' : '';
    command = [`${folder}${separator}${connector.run.bin}${suffix}`];
  } else {
    command = [interpreter, '-m', connector.run.module, ...(connector.run.args ?? [])];
  }
  const config: LocalMcpConfig = { type: 'local', enabled: true, command };
  const typedKey = key.trim();
  if (connector.key && typedKey) config.environment = { [connector.key.env]: typedKey };
  return config;
}
