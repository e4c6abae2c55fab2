import { afterEach, describe, expect, it, vi } from 'vitest';
import { STORAGE_KEYS } from '../core/storageKeys';
import { createSessionSync, readSyncState, type SyncBackend } from './sessionSync';

/** A mirror folder as the back end's commands see it: files by conversation, with their times. */
function mirror() {
  const files = new Map<string, { modified: number; hash: string }>();
  let clock = 1000;
  const calls: string[] = [];
  /** What each conversation holds on this machine; its export's hash follows it. */
  const content = new Map<string, string>();
  const backend: SyncBackend = {
    checkDir: () => Promise.resolve(null),
    listMirror: () =>
      Promise.resolve(
        [...files].map(([id, file]) => ({
          session_id: id,
          path: `/m/${id}.json`,
          modified: file.modified,
          size: 1,
        })),
      ),
    exportSession: (id, _dir, previous) => {
      calls.push(`export ${id}`);
      const hash = `h-${id}-${content.get(id) ?? 'v1'}`;
      if (previous === hash && files.has(id))
        return Promise.resolve({ path: '', hash, written: false });
      clock += 10;
      files.set(id, { modified: clock, hash });
      return Promise.resolve({ path: `/m/${id}.json`, hash, written: true, modified: clock });
    },
    importSession: (_dir, id, replace) => {
      calls.push(replace ? `import ${id} replacing` : `import ${id}`);
      return Promise.resolve(null);
    },
  };
  /** Another machine writes the file. */
  const writeElsewhere = (id: string) => {
    clock += 10;
    files.set(id, { modified: clock, hash: `other-${id}` });
  };
  return { backend, files, calls, content, writeElsewhere };
}

/**
 * Machines sharing one mirror folder, each with the agent's own store behind the back end's
 * commands: an import adds the file's messages to the conversation of that id, as the agent's
 * import does, unless it replaces the conversation.
 */
function twoMachines() {
  type Conversation = { messages: string[]; updated: number };
  const files = new Map<string, { modified: number } & Conversation>();
  let clock = 100;
  let copies = 0;
  const tick = () => (clock += 10);

  function machine() {
    const store = new Map<string, Conversation>();
    const backend: SyncBackend = {
      checkDir: () => Promise.resolve(null),
      listMirror: () =>
        Promise.resolve(
          [...files].map(([id, file]) => ({
            session_id: id,
            path: `/m/${id}.json`,
            modified: file.modified,
            size: 1,
          })),
        ),
      exportSession: (id, _dir, previous, asNew) => {
        const conversation = store.get(id)!;
        const hash = conversation.messages.join('|');
        const name = asNew ? `ses_copy${++copies}` : id;
        if (!asNew && previous === hash && files.has(id))
          return Promise.resolve({ sessionId: id, hash, written: false });
        const modified = tick();
        files.set(name, {
          modified,
          messages: [...conversation.messages],
          updated: conversation.updated,
        });
        return Promise.resolve({ sessionId: name, hash, written: true, modified });
      },
      importSession: (_dir, id, replace) => {
        const file = files.get(id)!;
        const before = replace ? [] : (store.get(id)?.messages ?? []);
        const added = file.messages.filter((message) => !before.includes(message));
        store.set(id, { messages: [...before, ...added], updated: file.updated });
        return Promise.resolve(null);
      },
    };
    const storage = storageOf({ [STORAGE_KEYS.syncDir]: '/m' });
    const sync = createSessionSync({
      desktop: true,
      storage,
      backend,
      now: tick,
      errorText: (error) => (error instanceof Error ? error.message : String(error)),
    });
    return {
      type: (id: string, text: string) => {
        const messages = store.get(id)?.messages ?? [];
        store.set(id, { messages: [...messages, text], updated: tick() });
      },
      sync: () =>
        sync.runSync(
          [...store].map(([id, conversation]) => ({ id, updated: conversation.updated })),
        ),
      conversations: () =>
        Object.fromEntries([...store].map(([id, conversation]) => [id, conversation.messages])),
      last: () => sync.lastSync(),
    };
  }
  return { files, machine };
}

function storageOf(entries: Record<string, string> = {}) {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (key: string) => map.get(key) ?? null,
    setItem: (key: string, value: string) => void map.set(key, value),
    removeItem: (key: string) => void map.delete(key),
    map,
  };
}

function setup(backend: SyncBackend, desktop = true) {
  const store = storageOf({ [STORAGE_KEYS.syncDir]: '/m' });
  const sync = createSessionSync({
    desktop,
    storage: store,
    backend,
    now: () => 5000,
    errorText: (error) => (error instanceof Error ? error.message : String(error)),
  });
  const state = () => readSyncState(store.map.get(STORAGE_KEYS.syncState) ?? null);
  return { sync, store, state };
}

afterEach(() => vi.useRealTimers());

describe('a sync pass', () => {
  it('exports new and changed conversations, and never imports its own exports back', async () => {
    const peer = mirror();
    const { sync, state } = setup(peer.backend);
    expect(await sync.runSync([{ id: 'ses_a', updated: 10 }, { id: 'ses_b' }])).toEqual({
      imported: 0,
      exported: 2,
      errors: [],
      keptBoth: [],
    });
    expect(state().exported).toEqual({ ses_a: 10, ses_b: 5000 });
    peer.calls.length = 0;
    const again = await sync.runSync([{ id: 'ses_a', updated: 10 }, { id: 'ses_b' }]);
    expect(again).toMatchObject({ imported: 0, exported: 0 });
    expect(peer.calls).toEqual([]);
    // Changed, but its export has the same content: counted only when written.
    const changed = await sync.runSync([{ id: 'ses_a', updated: 11 }]);
    expect(changed).toMatchObject({ imported: 0, exported: 0 });
    expect(peer.calls).toEqual(['export ses_a']);
  });

  it('imports a file another machine wrote, and forgets what is gone on either side', async () => {
    const peer = mirror();
    const { sync, state } = setup(peer.backend);
    await sync.runSync([
      { id: 'ses_a', updated: 10 },
      { id: 'ses_b', updated: 10 },
    ]);
    peer.writeElsewhere('ses_new');
    peer.files.delete('ses_b');
    const result = await sync.runSync([{ id: 'ses_b', updated: 10 }]);
    expect(result).toMatchObject({ imported: 1, exported: 0, keptBoth: [] });
    expect(peer.calls).toContain('import ses_new');
    expect(Object.keys(state().synced).sort()).toEqual(['ses_a', 'ses_new']);
    expect(Object.keys(state().exported)).toEqual(['ses_b']);
  });

  it('after a plain import, counts only later changes as made here: no false conflict, no export back', async () => {
    const peer = mirror();
    const { sync } = setup(peer.backend);
    await sync.runSync([{ id: 'ses_a', updated: 10 }]);
    // The other machine continues the conversation; this one takes its copy, whose time is theirs.
    peer.writeElsewhere('ses_a');
    await sync.runSync([{ id: 'ses_a', updated: 10 }]);
    peer.calls.length = 0;
    await sync.runSync([{ id: 'ses_a', updated: 4000 }]);
    expect(peer.calls).toEqual([]);
    peer.writeElsewhere('ses_a');
    const result = await sync.runSync([{ id: 'ses_a', updated: 4000 }]);
    expect(peer.calls).toEqual(['import ses_a']);
    expect(result).toMatchObject({ keptBoth: [] });
  });

  it('a conversation changed on two machines ends as two on each, neither history mixed into the other', async () => {
    const world = twoMachines();
    const [here, there] = [world.machine(), world.machine()];
    here.type('ses_a', 'base');
    await here.sync();
    await there.sync();
    here.type('ses_a', 'typed here');
    there.type('ses_a', 'typed there');
    await there.sync();
    const theirs = world.files.get('ses_a');

    const result = await here.sync();
    expect(world.files.get('ses_a')).toBe(theirs);
    expect(result).toMatchObject({ imported: 1, exported: 1, errors: [], keptBoth: ['ses_a'] });
    expect(here.last()).toMatchObject({ keptBoth: ['ses_a'] });
    await there.sync();
    await here.sync();
    const both = { ses_a: ['base', 'typed there'], ses_copy1: ['base', 'typed here'] };
    expect(here.conversations()).toEqual(both);
    expect(there.conversations()).toEqual(both);

    // From now on each conversation travels as any other: added to, never mixed.
    here.type('ses_a', 'more here');
    await here.sync();
    const plain = await there.sync();
    expect(plain).toMatchObject({ imported: 1, keptBoth: [] });
    expect(there.conversations().ses_a).toEqual(['base', 'typed there', 'more here']);
    expect(world.files.size).toBe(2);
  });

  it("marks its own export by the export's file, not by a listing another machine got into", async () => {
    const peer = mirror();
    const listMirror = peer.backend.listMirror;
    let listings = 0;
    peer.backend.listMirror = (dir) => {
      // Between our write and the listing after it, another machine's newer file lands.
      if (++listings === 2) peer.writeElsewhere('ses_a');
      return listMirror(dir);
    };
    const { sync } = setup(peer.backend);
    await sync.runSync([{ id: 'ses_a', updated: 10 }]);
    peer.calls.length = 0;
    const next = await sync.runSync([{ id: 'ses_a', updated: 10 }]);
    expect(peer.calls).toEqual(['import ses_a']);
    expect(next).toMatchObject({ imported: 1 });
  });

  it('stops at a failing listing and keeps going past a failing import or export', async () => {
    const peer = mirror();
    const { sync, store } = setup({
      ...peer.backend,
      listMirror: () => Promise.reject(new Error('folder gone')),
    });
    expect(await sync.runSync([{ id: 'ses_a' }])).toEqual({
      imported: 0,
      exported: 0,
      errors: ['folder gone'],
      keptBoth: [],
    });
    expect(JSON.parse(store.map.get(STORAGE_KEYS.syncLast)!)).toEqual({
      at: 5000,
      imported: 0,
      exported: 0,
      error: 'folder gone',
    });

    peer.writeElsewhere('ses_x');
    const partial = setup({
      ...peer.backend,
      importSession: () => Promise.reject(new Error('bad file')),
      exportSession: (id, dir, hash, asNew) =>
        id === 'ses_b'
          ? Promise.reject(new Error('no such session'))
          : peer.backend.exportSession(id, dir, hash, asNew),
    });
    expect(await partial.sync.runSync([{ id: 'ses_a' }, { id: 'ses_b' }])).toEqual({
      imported: 0,
      exported: 1,
      errors: ['bad file', 'no such session'],
      keptBoth: [],
    });
  });

  it('does nothing outside the desktop or without a folder', async () => {
    const peer = mirror();
    expect(await setup(peer.backend, false).sync.runSync([{ id: 'ses_a' }])).toBeNull();
    const { sync } = setup(peer.backend);
    sync.setSyncFolder(null);
    expect(await sync.runSync([{ id: 'ses_a' }])).toBeNull();
    expect(peer.calls).toEqual([]);
  });
});

describe('the stored state', () => {
  it.each([
    [null, { exported: {}, synced: {}, hash: {} }],
    ['not json', { exported: {}, synced: {}, hash: {} }],
    ['{"exported":{"a":1,"b":"x"},"hash":[]}', { exported: { a: 1 }, synced: {}, hash: {} }],
  ])('reads %j', (text, expected) => {
    expect(readSyncState(text)).toEqual(expected);
  });
});

describe('automatic sync', () => {
  it('three turn ends within four seconds lead to one pass', async () => {
    vi.useFakeTimers();
    const peer = mirror();
    const { sync } = setup(peer.backend);
    const run = vi.spyOn(sync, 'runSync');
    const list = vi.fn(() => [{ id: 'ses_a', updated: 1 }]);
    const done = vi.fn();
    sync.scheduleSync(list, done);
    await vi.advanceTimersByTimeAsync(1500);
    sync.scheduleSync(list, done);
    await vi.advanceTimersByTimeAsync(3999);
    sync.scheduleSync(list, done);
    await vi.advanceTimersByTimeAsync(3999);
    expect(done).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(list).toHaveBeenCalledTimes(1);
    expect(done).toHaveBeenCalledTimes(1);
    expect(peer.calls).toEqual(['export ses_a']);
    run.mockRestore();
  });
});
