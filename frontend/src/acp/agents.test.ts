import { expect, it } from 'vitest';
import { normalizeAgents, ownedSessions, readAgents, writeAgents } from './agents';

function memoryStorage(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    map,
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
  };
}

it('keeps only usable agents, each id once, with a name', () => {
  expect(
    normalizeAgents([
      { id: 'a', name: '  Claude  ', command: ' claude-acp ', args: ['--x', 3, 'y'] },
      { id: 'a', name: 'again', command: 'other' },
      { id: '', command: 'x' },
      { id: 'b', command: '   ' },
      { id: 'c', name: ' ', command: 'gemini', args: 'no' },
      'junk',
    ]),
  ).toEqual([
    { id: 'a', name: 'Claude', command: 'claude-acp', args: ['--x', 'y'] },
    { id: 'c', name: 'gemini', command: 'gemini', args: [] },
  ]);
  expect(normalizeAgents({ id: 'a' })).toEqual([]);
});

it('stores agents normalised and reads bad values as none', () => {
  const storage = memoryStorage({ 'ruvo.acp.agents.v1': '{not json' });
  expect(readAgents(storage)).toEqual([]);
  writeAgents(storage, [
    { id: 'x', command: 'agent' },
    { id: 'x', command: 'dup' },
  ]);
  expect(storage.map.get('ruvo.acp.agents.v1')).toBe(
    '[{"id":"x","name":"agent","command":"agent","args":[]}]',
  );
  expect(readAgents(storage)).toHaveLength(1);
});

it('remembers the sessions this application created', () => {
  const storage = memoryStorage({ 'ruvo.acp.sessions.v1': '["s1", 2, null]' });
  const owned = ownedSessions(storage);
  expect([owned.has('s1'), owned.has('s2')]).toEqual([true, false]);
  owned.add('s2');
  expect(JSON.parse(storage.map.get('ruvo.acp.sessions.v1') ?? '')).toEqual(['s1', 's2']);
  expect(ownedSessions(memoryStorage({ 'ruvo.acp.sessions.v1': 'bad' })).has('s1')).toBe(false);
});
