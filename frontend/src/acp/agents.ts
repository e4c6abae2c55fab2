// The stored ACP agents and the sessions this application created on them. No screen lists the
// agents yet; `ownedSessions` is what an ACP client is handed to tell its own sessions apart.
import { readKey, STORAGE_KEYS, writeKey, type KeyValueStorage } from '../core/storageKeys';
import type { OwnedSessions } from './client';
import { isObject } from '../core/jsonShape';

export interface AcpAgentDef {
  id: string;
  name: string;
  command: string;
  args: string[];
}

/** Drops entries without an id or a command and repeated ids; fills in the name. */
export function normalizeAgents(value: unknown): AcpAgentDef[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  const agents: AcpAgentDef[] = [];
  for (const entry of value) {
    if (!isObject(entry)) continue;
    const { id, name, command, args } = entry;
    if (typeof id !== 'string' || id === '' || seen.has(id)) continue;
    if (typeof command !== 'string' || command.trim() === '') continue;
    seen.add(id);
    agents.push({
      id,
      name: typeof name === 'string' && name.trim() !== '' ? name.trim() : command.trim(),
      command: command.trim(),
      args: Array.isArray(args) ? args.filter((arg): arg is string => typeof arg === 'string') : [],
    });
  }
  return agents;
}

export function readAgents(storage: KeyValueStorage | undefined): AcpAgentDef[] {
  try {
    return normalizeAgents(JSON.parse(readKey(storage, STORAGE_KEYS.acpAgents) ?? '[]'));
  } catch {
    return [];
  }
}

export function writeAgents(storage: KeyValueStorage | undefined, agents: unknown): void {
  writeKey(storage, STORAGE_KEYS.acpAgents, JSON.stringify(normalizeAgents(agents)));
}

/** Read once; each addition writes the whole set back. */
export function ownedSessions(storage: KeyValueStorage | undefined): OwnedSessions {
  let ids: string[] = [];
  try {
    const parsed: unknown = JSON.parse(readKey(storage, STORAGE_KEYS.acpSessions) ?? '[]');
    if (Array.isArray(parsed)) ids = parsed.filter((id): id is string => typeof id === 'string');
  } catch {
    // Unreadable: no sessions are ours.
  }
  const set = new Set(ids);
  return {
    has: (id) => set.has(id),
    add: (id) => {
      set.add(id);
      writeKey(storage, STORAGE_KEYS.acpSessions, JSON.stringify([...set]));
    },
  };
}
