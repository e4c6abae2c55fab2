// The MCP servers of the agent as the connectors settings list and add them.
import { asObject } from './jsonShape';

export type McpServerType = 'local' | 'remote';

export interface LocalMcpConfig {
  type: 'local';
  command: string[];
  enabled: true;
  environment?: Record<string, string>;
}

export interface RemoteMcpConfig {
  type: 'remote';
  url: string;
  enabled: true;
}

export type McpServerConfig = LocalMcpConfig | RemoteMcpConfig;

/** The agent's configuration keys servers by name, so a typed name is reduced to a safe key. */
export function mcpServerSlug(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

/** The server a user typed in, or null when the name or the command/URL is missing. */
export function typedMcpServer(
  name: string,
  type: McpServerType,
  value: string,
): { name: string; config: McpServerConfig } | null {
  const slug = mcpServerSlug(name);
  const trimmed = value.trim();
  if (!slug || !trimmed) return null;
  if (type === 'remote') return { name: slug, config: { type, url: trimmed, enabled: true } };
  return { name: slug, config: { type, command: trimmed.split(/\s+/), enabled: true } };
}

export type McpStatusTone = 'ok' | 'error' | 'muted';

export interface McpServerLine {
  name: string;
  tone: McpStatusTone;
  type: string;
  status: string;
  /** The command joined by blanks, or the URL. */
  target: string;
  config: Record<string, unknown> | null;
}

export function mcpServerLine(entry: {
  name: string;
  status: unknown;
  config: unknown;
}): McpServerLine {
  const config = asObject(entry.config) ?? null;
  const status = typeof entry.status === 'string' ? entry.status : '?';
  const type = typeof config?.type === 'string' ? config.type : '?';
  let target = '';
  if (Array.isArray(config?.command))
    target = config.command.filter((part) => typeof part === 'string').join(' ');
  else if (typeof config?.url === 'string') target = config.url;
  return {
    name: entry.name,
    tone: status === 'connected' ? 'ok' : status === 'failed' ? 'error' : 'muted',
    type,
    status,
    target,
    config,
  };
}
