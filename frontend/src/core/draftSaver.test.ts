import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSAVE_MS, DISK_POLL_MS, DraftSaver } from './draftSaver';

/** A file on a disk whose writes can be held open, as a slow disk or a busy back end would. */
function slowFile(initial: string) {
  const file = {
    disk: initial,
    writes: [] as string[],
    records: [] as string[],
    held: [] as (() => void)[],
    holdWrites: false,
    /** Why the back end refuses versions, while it does. */
    refuseVersions: null as string | null,
    deps: {
      write: (text: string) =>
        new Promise<void>((done) => {
          const finish = () => {
            file.disk = text;
            file.writes.push(text);
            done();
          };
          if (file.holdWrites) file.held.push(finish);
          else finish();
        }),
      record: (text: string) => {
        if (file.refuseVersions === null) file.records.push(text);
        return Promise.resolve(file.refuseVersions);
      },
      read: () => Promise.resolve(file.disk),
    },
    releaseWrites() {
      for (const finish = file.held.splice(0); finish.length;) finish.shift()!();
    },
  };
  return file;
}

beforeEach(() => void vi.useFakeTimers());
afterEach(() => void vi.useRealTimers());

describe('autosave', () => {
  it('writes once for two keys within 600 ms, and records the manual edit', async () => {
    const file = slowFile('x = 1\n');
    const saver = new DraftSaver(file.deps, true);
    saver.loaded('x = 1\n');
    saver.edit('x = 1\na');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS - 100);
    saver.edit('x = 1\nab');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS - 1);
    expect(file.writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(file.writes).toEqual(['x = 1\nab']);
    expect(file.records).toEqual(['x = 1\nab']);
    expect(saver.getState()).toMatchObject({ text: 'x = 1\nab', saving: false });
    saver.dispose();
  });

  it('saves what was typed during a slow save next, and never marks it saved unwritten', async () => {
    const file = slowFile('');
    const saver = new DraftSaver(file.deps, true);
    saver.loaded('');
    saver.edit('one');
    file.holdWrites = true;
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(saver.getState().saving).toBe(true);
    saver.edit('one two');
    file.holdWrites = false;
    file.releaseWrites();
    await vi.advanceTimersByTimeAsync(0);
    // The first write finished: only its snapshot is saved; the newer draft is still unsaved.
    expect(saver.getState()).toMatchObject({ lastSaved: 'one', draft: 'one two', saving: false });
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(file.writes).toEqual(['one', 'one two']);
    expect(saver.getState()).toMatchObject({ lastSaved: 'one two', text: 'one two' });
    saver.dispose();
  });

  it('never warns about its own saves, even when a disk read overlaps one', async () => {
    const file = slowFile('a');
    const saver = new DraftSaver(file.deps, true);
    saver.loaded('a');
    for (const text of ['ab', 'abc', 'abcd']) {
      saver.edit(text);
      // A disk read that begins before the write and answers after it, with the old text.
      const before = file.disk;
      const pending: ((text: string) => void)[] = [];
      file.deps.read = () => new Promise((done) => pending.push(done));
      const late = saver.poll();
      file.holdWrites = true;
      await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
      expect(saver.getState().saving).toBe(true);
      const during = saver.poll();
      file.holdWrites = false;
      file.releaseWrites();
      await vi.advanceTimersByTimeAsync(0);
      for (const answer of pending) answer(before);
      await Promise.all([late, during]);
      file.deps.read = () => Promise.resolve(file.disk);
      await vi.advanceTimersByTimeAsync(DISK_POLL_MS);
      expect(saver.getState().changedOnDisk).toBe(false);
    }
    expect(file.writes).toEqual(['ab', 'abc', 'abcd']);
    saver.dispose();
  });

  it('warns within a poll of an outside write, stops saving, and Reload takes the disk text', async () => {
    const file = slowFile('v1');
    const saver = new DraftSaver(file.deps, true);
    saver.loaded('v1');
    file.disk = 'v2 by the agent';
    await vi.advanceTimersByTimeAsync(DISK_POLL_MS);
    expect(saver.getState().changedOnDisk).toBe(true);
    saver.edit('v1 mine');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS * 3);
    expect(file.writes).toEqual([]);
    await saver.reload();
    expect(saver.getState()).toMatchObject({
      changedOnDisk: false,
      text: 'v2 by the agent',
      lastSaved: 'v2 by the agent',
      draft: 'v2 by the agent',
    });
    saver.edit('v2 by the agent, edited');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(file.writes).toEqual(['v2 by the agent, edited']);
    saver.dispose();
  });

  it('keeps the draft after a failed write, says why, and tries again only on the next change', async () => {
    const file = slowFile('a');
    const write = file.deps.write;
    let attempts = 0;
    file.deps.write = () => {
      attempts += 1;
      return Promise.reject(new Error('disk full'));
    };
    const saver = new DraftSaver(file.deps, true);
    saver.loaded('a');
    saver.edit('ab');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS * 10);
    expect(attempts).toBe(1);
    expect(saver.getState()).toMatchObject({ error: 'disk full', draft: 'ab', saving: false });
    expect(saver.wouldLoseText()).toBe(true);
    file.deps.write = write;
    saver.edit('abc');
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(file.writes).toEqual(['abc']);
    expect(saver.getState().error).toBeNull();
    saver.dispose();
  });
});

describe('closing an editor', () => {
  it('writes a change still waiting for its autosave', async () => {
    const file = slowFile('a');
    const saver = new DraftSaver(file.deps, true);
    saver.loaded('a');
    saver.edit('ab');
    expect(saver.wouldLoseText()).toBe(false);
    saver.dispose();
    await vi.advanceTimersByTimeAsync(0);
    expect(file.writes).toEqual(['ab']);
  });

  it('writes what was typed during a save that was still running', async () => {
    const file = slowFile('a');
    const saver = new DraftSaver(file.deps, true);
    saver.loaded('a');
    saver.edit('ab');
    file.holdWrites = true;
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    saver.edit('abc');
    saver.dispose();
    file.holdWrites = false;
    file.releaseWrites();
    await vi.advanceTimersByTimeAsync(0);
    expect(file.writes).toEqual(['ab', 'abc']);
  });

  it.each([
    ['waiting for its autosave', false],
    ['typed during a save still running', true],
  ])(
    'settles the flush a closing window waits for once a change %s is written',
    async (_, busy) => {
      const file = slowFile('a');
      const saver = new DraftSaver(file.deps, true);
      saver.loaded('a');
      if (busy) {
        saver.edit('ab');
        file.holdWrites = true;
        await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
      }
      saver.edit('abc');
      let settled = false;
      const flushed = saver.flush().then(() => (settled = true));
      if (busy) {
        await vi.advanceTimersByTimeAsync(0);
        expect(settled).toBe(false);
        file.holdWrites = false;
        file.releaseWrites();
      }
      // No timer passes: the flush writes at once, not after the autosave's wait.
      await flushed;
      expect(file.disk).toBe('abc');
      expect(file.writes).toEqual(busy ? ['ab', 'abc'] : ['abc']);
    },
  );

  it('counts text as lost on closing only where no autosave will write it', () => {
    const file = slowFile('t');
    const byHand = new DraftSaver(file.deps, false);
    byHand.loaded('t');
    byHand.startEditing();
    expect(byHand.wouldLoseText()).toBe(false);
    byHand.edit('t2');
    expect(byHand.wouldLoseText()).toBe(true);
    byHand.dispose();
    expect(file.writes).toEqual([]);
  });
});

describe('editing by hand', () => {
  it('ends editing after a save, unless the user typed during it', async () => {
    const file = slowFile('t');
    const saver = new DraftSaver(file.deps, false);
    saver.loaded('t');
    saver.edit('ignored before editing starts');
    expect(saver.getState().draft).toBeNull();
    saver.startEditing();
    saver.edit('t2');
    await saver.save();
    expect(saver.getState()).toMatchObject({ draft: null, text: 't2' });

    saver.startEditing();
    saver.edit('t3');
    file.holdWrites = true;
    const saving = saver.save();
    saver.edit('t3 and more');
    file.releaseWrites();
    await saving;
    expect(saver.getState()).toMatchObject({ draft: 't3 and more', text: 't3' });
    // No timer saves by hand-editing; nothing is polled either.
    await vi.advanceTimersByTimeAsync(DISK_POLL_MS * 2);
    expect(file.writes).toEqual(['t2', 't3']);
    saver.dispose();
  });
});

describe('nothing typed is lost', () => {
  const keeper = () => {
    const kept = { draft: null as string | null };
    return {
      kept,
      keeper: {
        take: () => kept.draft,
        keep: (draft: string) => void (kept.draft = draft),
        drop: () => void (kept.draft = null),
      },
    };
  };

  it.each([false, true])(
    'brings an unsaved draft back in the next editor of the file (autosave %s)',
    async (autosave) => {
      const file = slowFile('one\n');
      const { kept, keeper: store } = keeper();
      const gone = new DraftSaver(file.deps, autosave, store);
      gone.loaded('one\n');
      gone.startEditing();
      // A change autosave cannot write: the file changed under it.
      file.disk = 'theirs\n';
      await vi.advanceTimersByTimeAsync(autosave ? DISK_POLL_MS : 0);
      gone.edit('one\nmine');
      gone.dispose();
      await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
      expect(kept.draft).toBe('one\nmine');
      expect(file.writes).toEqual([]);

      const back = new DraftSaver(file.deps, autosave, store);
      back.loaded(file.disk);
      expect(back.getState().draft).toBe('one\nmine');
      expect(back.wouldLoseText()).toBe(true);
      await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
      expect(file.writes).toEqual([]);
      await back.save();
      expect(file.disk).toBe('one\nmine');
      back.dispose();
      expect(kept.draft).toBeNull();
    },
  );

  it('keeps the text after a failed save, says why, and a retry saves once the cause is gone', async () => {
    const file = slowFile('a\n');
    let refusal: Error | null = new Error('EROFS: read-only file system');
    const saver = new DraftSaver(
      {
        ...file.deps,
        write: (text) => (refusal ? Promise.reject(refusal) : file.deps.write(text)),
      },
      false,
    );
    saver.loaded('a\n');
    saver.startEditing();
    saver.edit('a\nb');
    await saver.save();
    expect(saver.getState()).toMatchObject({
      draft: 'a\nb',
      error: 'EROFS: read-only file system',
      saving: false,
    });
    expect(saver.wouldLoseText()).toBe(true);
    refusal = null;
    await saver.save();
    expect(saver.getState()).toMatchObject({ draft: null, text: 'a\nb', error: null });
    expect(file.writes).toEqual(['a\nb']);
  });
});
