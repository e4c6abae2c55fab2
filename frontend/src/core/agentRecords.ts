// The agent server's answers turned into the records the screens read.
import {
  asList,
  asObject,
  asText,
  finiteNumber,
  objectOrEmpty,
  type JsonObject,
  nonEmptyText,
} from './jsonShape';

export interface Usage {
  input: number;
  output: number;
  reasoning: number;
  cacheRead: number;
  cacheWrite: number;
  cost: number;
}

export interface SessionSummary {
  id: string;
  title: string;
  slug?: string;
  directory?: string;
  parentId?: string;
  created?: number;
  updated?: number;
  model?: unknown;
  archived?: number;
  metadata?: JsonObject;
}

export interface MessageRecord {
  role: string;
  id: string;
  created?: number;
  completed?: number;
  error?: string;
  agent?: string;
  usage?: Usage;
  parts: unknown[];
}

export interface ProviderModel {
  id: string;
  name: string;
  variants: string[];
  contextLimit: number;
  /** False once its provider no longer serves it; absent means served. */
  available?: boolean;
}

export interface Provider {
  id: string;
  name: string;
  models: ProviderModel[];
}

export interface CommandRecord {
  name: unknown;
  description: unknown;
  source: unknown;
  agent: unknown;
  template?: string;
}

export interface PendingQuestion {
  type: 'question.asked';
  sessionId: string;
  requestId: string;
  questions: unknown[];
}

export interface PendingPermission {
  type: 'permission.asked';
  sessionId: string;
  requestId: string;
  action: string;
  resources: unknown[];
}

export const VARIANT_ORDER = ['none', 'minimal', 'low', 'medium', 'high', 'xhigh', 'max'];

export function sessionSummary(raw: unknown): SessionSummary | undefined {
  const session = asObject(raw);
  const id = asText(session?.id);
  if (!session || id === undefined) return undefined;
  const time = objectOrEmpty(session.time);
  const metadata = asObject(session.metadata);
  const archived = finiteNumber(asObject(metadata?.ruvo)?.archived);
  return {
    id,
    title: asText(session.title) || 'Untitled',
    slug: asText(session.slug),
    directory: asText(session.directory),
    parentId: asText(session.parentID),
    created: finiteNumber(time.created),
    updated: finiteNumber(time.updated),
    ...(session.model !== undefined && session.model !== null ? { model: session.model } : {}),
    ...(archived !== undefined ? { archived } : {}),
    ...(metadata ? { metadata } : {}),
  };
}

/** A message's usage; a message without a tokens object has none. */
export function usageOf(info: JsonObject): Usage | undefined {
  const tokens = asObject(info.tokens);
  if (!tokens) return undefined;
  const cache = objectOrEmpty(tokens.cache);
  return {
    input: finiteNumber(tokens.input) ?? 0,
    output: finiteNumber(tokens.output) ?? 0,
    reasoning: finiteNumber(tokens.reasoning) ?? 0,
    cacheRead: finiteNumber(cache.read) ?? 0,
    cacheWrite: finiteNumber(cache.write) ?? 0,
    cost: finiteNumber(info.cost) ?? 0,
  };
}

/** History; a message with a parent reports the cost of its turn so far. */
export function messageRecords(answer: unknown): MessageRecord[] {
  const turnCosts = new Map<string, number>();
  return (asList(answer) ?? []).flatMap((element) => {
    const entry = asObject(element);
    const info = asObject(entry?.info);
    if (!entry || !info) return [];
    const time = objectOrEmpty(info.time);
    const usage = usageOf(info);
    const parent = asText(info.parentID);
    if (usage && parent !== undefined) {
      const sum = (turnCosts.get(parent) ?? 0) + usage.cost;
      turnCosts.set(parent, sum);
      usage.cost = sum;
    }
    const record: MessageRecord = {
      role: asText(info.role) ?? '',
      id: asText(info.id) ?? '',
      created: finiteNumber(time.created),
      completed: finiteNumber(time.completed),
      error: errorFirstLine(info.error),
      agent: asText(info.agent),
      usage,
      parts: asList(entry.parts) ?? [],
    };
    return [record];
  });
}

function variantsInOrder(variants: unknown): string[] {
  const names = Object.keys(objectOrEmpty(variants));
  const known = VARIANT_ORDER.filter((name) => names.includes(name));
  return [...known, ...names.filter((name) => !VARIANT_ORDER.includes(name))];
}

export function providerRecord(raw: unknown): Provider | undefined {
  const provider = asObject(raw);
  const id = asText(provider?.id);
  if (!provider || id === undefined) return undefined;
  const models = Object.entries(objectOrEmpty(provider.models)).map(([key, value]) => {
    const model = objectOrEmpty(value);
    return {
      id: key,
      name: asText(model.name) || key,
      variants: variantsInOrder(model.variants),
      contextLimit: finiteNumber(objectOrEmpty(model.limit).context) ?? 0,
    };
  });
  return { id, name: asText(provider.name) || id, models };
}

export function commandRecord(raw: unknown): CommandRecord {
  const command = objectOrEmpty(raw);
  const template = asText(command.template);
  return {
    name: command.name,
    description: command.description,
    source: command.source,
    agent: command.agent,
    ...(template !== undefined ? { template } : {}),
  };
}

export function pendingQuestion(raw: unknown): PendingQuestion {
  const question = objectOrEmpty(raw);
  return {
    type: 'question.asked',
    sessionId: asText(question.sessionID) ?? '',
    requestId: asText(question.id) ?? '',
    questions: asList(question.questions) ?? [],
  };
}

export function pendingPermission(raw: unknown): PendingPermission {
  const permission = objectOrEmpty(raw);
  return {
    type: 'permission.asked',
    sessionId: asText(permission.sessionID) ?? '',
    requestId: asText(permission.id) ?? '',
    action: asText(permission.permission) ?? asText(permission.action) ?? 'action',
    resources: asList(permission.patterns) ?? asList(permission.resources) ?? [],
  };
}

/** The text of a message's or event's error: its first line, or none. */
export function errorFirstLine(error: unknown): string | undefined {
  const object = asObject(error);
  if (!object) return undefined;
  const text =
    nonEmptyText(asObject(object.data)?.message) ??
    nonEmptyText(object.message) ??
    nonEmptyText(object.name);
  return text === undefined ? undefined : text.split('\n')[0];
}
