// The agents screen's list and details: which agents a scope and a search keep, the model each
// one runs, and what an agent's ordered permission rules make of each of its tools.
import { objectOrEmpty } from './jsonShape';

export type AgentScope = 'all' | 'primary' | 'subagent';
export type PermissionAction = 'allow' | 'ask' | 'deny';

export interface PermissionRule {
  permission: string;
  pattern: string;
  action: string;
}

export interface AgentEntry {
  name: string;
  description: string;
  mode: string;
  model: { providerID: string; modelID: string } | null;
  variant: string;
  temperature: number | null;
  topP: number | null;
  steps: number | null;
  native: boolean;
  toolIds: string[];
  permission: PermissionRule[];
  prompt: string;
}

export interface ToolPermission {
  action: PermissionAction | null;
  /** Rules for particular patterns of the tool's input, in the order they were first set. */
  conditions: { pattern: string; action: string }[];
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const numberOrNull = (value: unknown) =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

function modelOf(value: unknown): AgentEntry['model'] {
  const fields = objectOrEmpty(value);
  const providerID = text(fields.providerID);
  const modelID = text(fields.modelID);
  return providerID && modelID ? { providerID, modelID } : null;
}

function rulesOf(value: unknown): PermissionRule[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    const fields = objectOrEmpty(item);
    const permission = text(fields.permission);
    if (!permission) return [];
    return [{ permission, pattern: text(fields.pattern), action: text(fields.action) }];
  });
}

/** The catalogue's agent records, as far as they have a name. */
export function agentEntries(records: unknown[]): AgentEntry[] {
  return records.flatMap((record) => {
    const fields = objectOrEmpty(record);
    const name = text(fields.name);
    if (!name) return [];
    const toolIds = Array.isArray(fields.toolIds)
      ? fields.toolIds.filter((id): id is string => typeof id === 'string')
      : [];
    return [
      {
        name,
        description: text(fields.description),
        mode: text(fields.mode),
        model: modelOf(fields.model),
        variant: text(fields.variant),
        temperature: numberOrNull(fields.temperature),
        topP: numberOrNull(fields.topP),
        steps: numberOrNull(fields.steps),
        native: fields.native === true,
        toolIds,
        permission: rulesOf(fields.permission),
        prompt: text(fields.prompt),
      },
    ];
  });
}

export const isSubagent = (agent: AgentEntry) => agent.mode === 'subagent';

export function visibleAgents(
  agents: AgentEntry[],
  scope: AgentScope,
  query: string,
): AgentEntry[] {
  const needle = query.trim().toLowerCase();
  return agents
    .filter((agent) => scope === 'all' || (scope === 'subagent') === isSubagent(agent))
    .filter(
      (agent) =>
        agent.name.toLowerCase().includes(needle) ||
        agent.description.toLowerCase().includes(needle),
    )
    .sort((a, b) => a.name.localeCompare(b.name));
}

/** The model configured for the agent, else the one the runtime reports, else null. */
export function agentModelText(agent: AgentEntry, configured: Record<string, string>) {
  if (configured[agent.name]) return configured[agent.name]!;
  return agent.model ? `${agent.model.providerID}/${agent.model.modelID}` : null;
}

/** Agents a new conversation can start with. */
export const STARTABLE_AGENTS = ['build', 'plan'] as const;

const PERMISSION_KEYS: Record<string, string> = {
  write: 'edit',
  apply_patch: 'edit',
  list_mcp_resources: 'read',
  list_mcp_resource_templates: 'read',
  read_mcp_resource: 'read',
};

export const permissionKey = (toolId: string) => PERMISSION_KEYS[toolId] ?? toolId;

/** Whether the whole text matches a pattern where "*" is any run of characters and "?" one. */
export function wildcardMatches(pattern: string, text: string): boolean {
  const wanted = [...pattern];
  const given = [...text];
  let at = 0;
  let from = 0;
  // The last "*" seen and where in the text its run would end; on a mismatch it takes one more.
  let star = -1;
  let starEnd = 0;
  while (from < given.length) {
    if (
      at < wanted.length &&
      (wanted[at] === '?' || (wanted[at] !== '*' && wanted[at] === given[from]))
    ) {
      at++;
      from++;
    } else if (at < wanted.length && wanted[at] === '*') {
      star = at++;
      starEnd = from;
    } else if (star >= 0) {
      at = star + 1;
      from = ++starEnd;
    } else {
      return false;
    }
  }
  while (wanted[at] === '*') at++;
  return at === wanted.length;
}

const ACTIONS: readonly string[] = ['allow', 'ask', 'deny'];

/**
 * Walks the rules in order: a rule for every input of the tool sets its action and clears the
 * conditions before it, since a later blanket rule overrides them; a rule for one input pattern
 * becomes that pattern's condition.
 */
export function toolPermission(rules: PermissionRule[], toolId: string): ToolPermission {
  const key = permissionKey(toolId);
  let action: PermissionAction | null = null;
  let conditions: ToolPermission['conditions'] = [];
  for (const rule of rules) {
    if (!wildcardMatches(rule.permission, key)) continue;
    if (rule.pattern === '*') {
      action = ACTIONS.includes(rule.action) ? (rule.action as PermissionAction) : null;
      conditions = [];
    } else {
      const condition = { pattern: rule.pattern, action: rule.action };
      const earlier = conditions.findIndex((known) => known.pattern === rule.pattern);
      if (earlier >= 0) conditions[earlier] = condition;
      else conditions.push(condition);
    }
  }
  return { action, conditions };
}
