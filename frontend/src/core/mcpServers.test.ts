import { describe, expect, it } from 'vitest';
import { mcpServerLine, mcpServerSlug, typedMcpServer } from './mcpServers';

describe('MCP server names', () => {
  it.each([
    ['My Server!', 'my-server'],
    ['jupyter', 'jupyter'],
    ['  --Playwright__MCP 2-- ', 'playwright-mcp-2'],
    ['Ünïcode ñame', 'n-code-ame'],
    ['!!!', ''],
  ])('%j becomes %j', (name, slug) => {
    expect(mcpServerSlug(name)).toBe(slug);
  });
});

describe('a typed MCP server', () => {
  it('splits a local command on white space', () => {
    expect(typedMcpServer('Playwright', 'local', '  npx   -y @playwright/mcp ')).toEqual({
      name: 'playwright',
      config: { type: 'local', command: ['npx', '-y', '@playwright/mcp'], enabled: true },
    });
  });

  it('keeps a remote address whole', () => {
    expect(typedMcpServer('Docs', 'remote', ' https://mcp.example.org/mcp ')).toEqual({
      name: 'docs',
      config: { type: 'remote', url: 'https://mcp.example.org/mcp', enabled: true },
    });
  });

  it.each([
    ['!!!', 'npx server'],
    ['name', '   '],
  ])('is refused for name %j and value %j', (name, value) => {
    expect(typedMcpServer(name, 'local', value)).toBeNull();
  });
});

describe('a listed MCP server', () => {
  it.each([
    [
      { name: 'jupyter', status: 'connected', config: { type: 'local', command: ['jmcp', '-v'] } },
      { tone: 'ok', type: 'local', status: 'connected', target: 'jmcp -v' },
    ],
    [
      { name: 'docs', status: 'failed', config: { type: 'remote', url: 'https://x.example/mcp' } },
      { tone: 'error', type: 'remote', status: 'failed', target: 'https://x.example/mcp' },
    ],
    [
      { name: 'gone', status: 'disabled', config: undefined },
      { tone: 'muted', type: '?', status: 'disabled', target: '' },
    ],
  ])('%j shows as %j', (entry, shown) => {
    expect(mcpServerLine(entry)).toMatchObject(shown);
  });
});
