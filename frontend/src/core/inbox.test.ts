import { describe, expect, it } from 'vitest';
import { cleanFinished, inboxItems, newlyFinished, parentMap, readFinished, rootOf } from './inbox';

describe('the finished list', () => {
  it('keeps the newest 200 non-empty ids, each once', () => {
    const ids = Array.from({ length: 250 }, (_, n) => `s${n}`);
    const cleaned = cleanFinished(['s0', '', 7, ...ids]);
    expect(cleaned).toHaveLength(200);
    expect(cleaned[0]).toBe('s0');
    expect(cleaned[1]).toBe('s1');
    expect(cleaned.at(-1)).toBe('s199');
  });

  it.each([
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['["a","a","b"]', ['a', 'b']],
  ])('%s reads as %j', (text, list) => {
    expect(readFinished(text)).toEqual(list);
  });
});

describe('sessions that finish', () => {
  it('counts top-level sessions that stopped running', () => {
    const parents = parentMap([{ id: 'child', title: '', parentId: 'a' }], {});
    expect(newlyFinished({ a: true, b: true, child: true }, { b: true }, parents)).toEqual(['a']);
  });

  it('follows parents to the root, at most ten steps', () => {
    const chain: Record<string, string> = {};
    for (let n = 1; n <= 12; n++) chain[`s${n}`] = `s${n - 1}`;
    expect(rootOf('s3', chain)).toBe('s0');
    expect(rootOf('s12', chain)).toBe('s2');
    expect(rootOf('alone', chain)).toBe('alone');
  });

  it("the store's own parents override the listed ones", () => {
    expect(parentMap([{ id: 'c', title: '', parentId: 'x' }], { c: 'y' })).toEqual({ c: 'y' });
  });
});

describe('inbox items', () => {
  const sessions = [
    { id: 'root', title: 'Root' },
    { id: 'sub', title: 'Sub', parentId: 'root' },
    { id: 'done', title: 'Done' },
  ];
  it("lists a sub-session's request under its root, and a session once, waiting first", () => {
    const items = inboxItems({
      waitingSessionIds: ['sub', 'root'],
      finished: ['root', 'done', 'unknown', 'sub'],
      sessions,
      parents: parentMap(sessions, {}),
    });
    expect(items).toEqual([
      { sessionId: 'root', title: 'Root', kind: 'waiting' },
      { sessionId: 'done', title: 'Done', kind: 'finished' },
    ]);
  });
});
