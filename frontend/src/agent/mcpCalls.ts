// The agent server's MCP servers: their states, adding one and signing in to it.
import { objectOrEmpty, type JsonObject } from '../core/jsonShape';
import { segment, type AgentServerHttp } from './agentServerHttp';
import { readGlobalConfig } from './configCalls';

export interface McpServer {
  name: string;
  status: unknown;
  config: unknown;
}

export type McpCalls = ReturnType<typeof mcpCalls>;

export function mcpCalls(http: AgentServerHttp) {
  return {
    async listMcpServers(): Promise<McpServer[]> {
      const failure = 'Failed to list MCP servers';
      const [statuses, config] = await Promise.all([
        http.request('GET', '/mcp', { failure }),
        readGlobalConfig(http, failure).catch((): JsonObject => ({})),
      ]);
      const status = objectOrEmpty(statuses);
      const configured = objectOrEmpty(config.mcp);
      const names = [...new Set([...Object.keys(status), ...Object.keys(configured)])].sort();
      return names.map((name) => ({
        name,
        status: objectOrEmpty(status[name]).status ?? 'pending',
        config: configured[name],
      }));
    },

    async addMcpServer(name: string, config: unknown): Promise<void> {
      await http.request('PATCH', '/global/config', {
        body: { mcp: { [name]: config } },
        slow: true,
        failure: 'Failed to add the MCP server',
      });
    },

    startMcpOAuth(name: string): Promise<unknown> {
      return http.request('POST', `/mcp/${segment(name)}/auth`, {
        slow: true,
        failure: 'Failed to start MCP sign-in',
      });
    },
  };
}
