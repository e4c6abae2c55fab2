import { describe, expect, it } from 'vitest';
import {
  agentEntries,
  agentModelText,
  toolPermission,
  visibleAgents,
  wildcardMatches,
  type PermissionRule,
} from './agentCatalog';

const rule = (permission: string, pattern: string, action: string): PermissionRule => ({
  permission,
  pattern,
  action,
});

describe('toolPermission', () => {
  it.each([
    {
      case: 'a later blanket rule overrides the conditions before it',
      rules: [rule('*', '*', 'ask'), rule('bash', 'git *', 'allow'), rule('*', '*', 'deny')],
      tool: 'bash',
      expected: { action: 'deny', conditions: [] },
    },
    {
      case: 'a condition after the blanket rule stays',
      rules: [rule('*', '*', 'ask'), rule('bash', 'git *', 'allow')],
      tool: 'bash',
      expected: { action: 'ask', conditions: [{ pattern: 'git *', action: 'allow' }] },
    },
    {
      case: 'the edit permission covers apply_patch and write',
      rules: [rule('*', '*', 'allow'), rule('edit', '*', 'deny')],
      tool: 'apply_patch',
      expected: { action: 'deny', conditions: [] },
    },
    {
      case: 'the MCP resource tools read',
      rules: [rule('read', '*', 'ask')],
      tool: 'list_mcp_resource_templates',
      expected: { action: 'ask', conditions: [] },
    },
    {
      case: 'a rule for another permission does not apply',
      rules: [rule('edit', '*', 'deny'), rule('webfetch', '*', 'allow')],
      tool: 'bash',
      expected: { action: null, conditions: [] },
    },
    {
      case: 'a later rule for the same pattern takes the earlier one\u2019s place',
      rules: [
        rule('bash', 'git *', 'allow'),
        rule('bash', 'rm *', 'deny'),
        rule('b?sh', 'git *', 'ask'),
      ],
      tool: 'bash',
      expected: {
        action: null,
        conditions: [
          { pattern: 'git *', action: 'ask' },
          { pattern: 'rm *', action: 'deny' },
        ],
      },
    },
    {
      case: 'the permission pattern must match the whole key',
      rules: [rule('bas', '*', 'deny'), rule('ash', '*', 'deny'), rule('*sh', '*', 'allow')],
      tool: 'bash',
      expected: { action: 'allow', conditions: [] },
    },
  ])('$case', ({ rules, tool, expected }) => {
    expect(toolPermission(rules, tool)).toEqual(expected);
  });
});

describe('wildcardMatches', () => {
  it.each([
    ['*', '', true],
    ['mcp_*', 'mcp_search', true],
    ['mcp_*', 'mcp', false],
    ['*_*_x', 'a_b_c_x', true],
    ['?', 'é', true],
    ['a.c', 'abc', false],
    ['(x)+', '(x)+', true],
    ['a*b?', 'aXXbY', true],
    ['a*b?', 'aXXb', false],
  ])('%s against %s is %s', (pattern, text, matches) => {
    expect(wildcardMatches(pattern, text)).toBe(matches);
  });
});

describe('the agent list', () => {
  const agents = agentEntries([
    { name: 'plan', description: 'Read only', mode: 'primary' },
    { name: 'general', description: 'Searches widely', mode: 'subagent' },
    {
      name: 'build',
      description: 'Default agent',
      mode: 'all',
      model: { providerID: 'tamsu', modelID: 'large' },
    },
    { description: 'nameless', mode: 'primary' },
  ]);
  const names = (scope: 'all' | 'primary' | 'subagent', query = '') =>
    visibleAgents(agents, scope, query).map((agent) => agent.name);

  it('keeps primaries (any mode but subagent) or subagents, searched and sorted by name', () => {
    expect(names('all')).toEqual(['build', 'general', 'plan']);
    expect(names('primary')).toEqual(['build', 'plan']);
    expect(names('subagent')).toEqual(['general']);
    expect(names('all', ' WIDELY')).toEqual(['general']);
  });

  it('shows the configured model before the runtime\u2019s own', () => {
    const [plan, , build] = agents;
    expect(agentModelText(build!, { build: 'tamsu/small' })).toBe('tamsu/small');
    expect(agentModelText(build!, {})).toBe('tamsu/large');
    expect(agentModelText(plan!, {})).toBeNull();
  });
});
