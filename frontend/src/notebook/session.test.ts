import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { newNotebookText, parseNotebook, serializeNotebook } from './format';
import {
  createNotebookSession,
  ENGLISH_TEXTS,
  POLL_MS,
  SAVE_DELAY_MS,
  VERSION_PAUSE_MS,
  type NotebookIo,
} from './session';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function fakeDisk(text: string) {
  const execute = vi.fn<NotebookIo['execute']>(() =>
    Promise.resolve({ ok: true, stdout: 'hi\n', result: null, error: null }),
  );
  const reset = vi.fn<NotebookIo['reset']>(() => Promise.resolve());
  const saveFailed = vi.fn<NotebookIo['saveFailed']>();
  const disk = {
    text,
    reads: 0,
    writes: [] as string[],
    failWrite: null as string | null,
    versions: [] as string[],
    refuseVersions: null as string | null,
  };
  const io: NotebookIo = {
    read: () => {
      disk.reads += 1;
      return Promise.resolve(disk.text);
    },
    write: (written) => {
      if (disk.failWrite) return Promise.reject(disk.failWrite);
      disk.writes.push(written);
      disk.text = written;
      return Promise.resolve(null);
    },
    record: (written) => {
      if (disk.refuseVersions === null) disk.versions.push(written);
      return Promise.resolve(disk.refuseVersions);
    },
    execute: (code, language) => execute(code, language),
    reset: (language) => reset(language),
    saveFailed: (error) => saveFailed(error),
  };
  return { disk, io, execute, reset, saveFailed };
}

const agentEdit = (text: string) => {
  const parsed = parseNotebook(text);
  return serializeNotebook(
    parsed.cells.map((cell) => ({ ...cell, code: 'written by the agent' })),
    parsed.document,
  );
};

it('watches the disk only while everything is saved', async () => {
  const { disk, io } = fakeDisk(newNotebookText('python'));
  const session = createNotebookSession(io);
  await session.load();
  session.watch();
  const cells = () => session.store.getState().cells.map((cell) => cell.code);

  disk.text = agentEdit(disk.text);
  await vi.advanceTimersByTimeAsync(POLL_MS);
  expect(cells()).toEqual(['written by the agent']);

  // Unsaved: the poll reads nothing and the user's edit wins.
  session.edit(1, 'mine');
  const reads = disk.reads;
  disk.text = agentEdit(newNotebookText('python')).replace('agent', 'agent again');
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS - 1);
  expect(session.store.getState().saved).toBe(false);
  expect(disk.reads).toBe(reads);
  await vi.advanceTimersByTimeAsync(1);
  expect(session.store.getState().saved).toBe(true);
  expect(parseNotebook(disk.text).cells[0]?.code).toBe('mine');
  await vi.advanceTimersByTimeAsync(POLL_MS);
  expect(cells()).toEqual(['mine']);
  session.dispose();
});

it('a failed save stays unsaved and says why; the next change retries', async () => {
  const { disk, io, saveFailed } = fakeDisk(newNotebookText('r'));
  const session = createNotebookSession(io);
  await session.load();
  disk.failWrite = 'disk full';
  session.edit(1, 'x <- 1');
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
  expect(saveFailed).toHaveBeenCalledWith('disk full');
  expect(session.store.getState().saved).toBe(false);
  disk.failWrite = null;
  const inserted = session.insert(1);
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
  expect(session.store.getState().saved).toBe(true);
  expect(session.store.getState().cells.map((cell) => [cell.index, cell.language])).toEqual([
    [1, 'r'],
    [inserted, 'r'],
  ]);
  expect(inserted).toBe(2);
});

it('an edit typed while a save is writing stays unsaved and is written next', async () => {
  const { disk, io } = fakeDisk(newNotebookText('python'));
  const held: (() => void)[] = [];
  const write = io.write.bind(io);
  io.write = (text) => new Promise((done) => held.push(() => done(write(text))));
  const session = createNotebookSession(io);
  await session.load();
  session.edit(1, 'a = 1');
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
  expect(held).toHaveLength(1);
  session.edit(1, 'a = 2');
  // The timer of the second edit fires while the first write is still open.
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
  held.shift()!();
  await vi.advanceTimersByTimeAsync(0);
  expect(session.store.getState().saved).toBe(false);
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
  held.shift()!();
  await vi.advanceTimersByTimeAsync(0);
  expect(session.store.getState().saved).toBe(true);
  expect(disk.writes.map((text) => parseNotebook(text).cells[0]!.code)).toEqual(['a = 1', 'a = 2']);
});

it('keeps a cell that ended its kernel as an error output, not as printed text', async () => {
  const { io, execute } = fakeDisk(newNotebookText('python'));
  execute.mockRejectedValue('kernel exited unexpectedly');
  const session = createNotebookSession(io);
  await session.load();
  await session.run(1);
  expect(session.store.getState().cells[0]).toMatchObject({
    output: undefined,
    error: 'kernel error: kernel exited unexpectedly',
  });
  const saved = JSON.parse(serializeNotebook(session.store.getState().cells)) as {
    cells: { outputs: unknown[] }[];
  };
  expect(saved.cells[0]?.outputs).toEqual([
    {
      output_type: 'error',
      ename: 'Error',
      evalue: 'kernel error: kernel exited unexpectedly',
      traceback: ['kernel error: kernel exited unexpectedly'],
    },
  ]);
});

it('runs one cell at a time; Stop restarts the kernel and says so', async () => {
  const { io, execute, reset } = fakeDisk(newNotebookText('python'));
  let fail: (error: unknown) => void = () => {};
  execute.mockImplementation(() => new Promise((_, reject) => (fail = reject)));
  const session = createNotebookSession(io);
  await session.load();
  const second = session.insert(1);
  const first = session.run(1);
  void session.run(second);
  expect(execute).toHaveBeenCalledTimes(1);
  expect(session.store.getState().running).toBe(1);
  session.stop();
  expect(reset).toHaveBeenCalledWith('python');
  fail('the kernel exited');
  await first;
  expect(session.store.getState().cells[0]?.output).toBe(ENGLISH_TEXTS.interrupted);

  execute.mockImplementation(() =>
    Promise.resolve({ ok: true, stdout: 'out\n', result: '3', error: null }),
  );
  await session.run(second);
  await session.run(1);
  expect(session.store.getState().cells.map((cell) => [cell.output, cell.count])).toEqual([
    ['out\n3', 2],
    ['out\n3', 1],
  ]);
  execute.mockImplementation(() => Promise.reject(new Error('no kernel')));
  await session.run(1);
  expect(session.store.getState().cells[0]?.error).toBe('kernel error: no kernel');
});

it('keeps what a failing cell printed beside its failure, and a later run replaces both', async () => {
  const { io, execute } = fakeDisk(newNotebookText('python'));
  const session = createNotebookSession(io);
  await session.load();
  const shown = () => session.store.getState().cells.map((cell) => [cell.output, cell.error]);
  execute.mockResolvedValueOnce({
    ok: false,
    stdout: 'step 1\n',
    result: null,
    error: 'E: boom\n',
  });
  await session.run(1);
  expect(shown()).toEqual([['step 1', 'E: boom']]);
  await session.run(1);
  expect(shown()).toEqual([['hi', undefined]]);
});

it('says why a save failed, keeps the cells, and a retry saves them once the cause is gone', async () => {
  const { disk, io, saveFailed } = fakeDisk(newNotebookText('python'));
  const session = createNotebookSession(io);
  await session.load();
  disk.failWrite = 'Read-only file system';
  session.edit(1, 'mine');
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
  expect(session.store.getState()).toMatchObject({
    saved: false,
    saveError: 'Read-only file system',
  });
  expect(saveFailed).toHaveBeenCalledWith('Read-only file system');
  expect(session.wouldLoseText()).toBe(true);
  disk.failWrite = null;
  await session.retrySave();
  expect(session.store.getState()).toMatchObject({ saved: true, saveError: null });
  expect(parseNotebook(disk.text).cells[0]?.code).toBe('mine');
});

it('shows why a notebook cannot be opened', async () => {
  for (const [text, error] of [
    [null, 'could not read the notebook'],
    ['{"cells": 3}', 'not a Jupyter notebook (no cells array)'],
  ] as const) {
    const session = createNotebookSession({
      ...fakeDisk('').io,
      read: () => Promise.resolve(text),
    });
    await session.load();
    expect(session.store.getState()).toMatchObject({ status: 'error', error });
  }
});

it('a minute of typing writes the file often but records a version per pause and at close', async () => {
  const { disk, io } = fakeDisk(newNotebookText('python'));
  const session = createNotebookSession(io);
  await session.load();
  let code = '';
  // A word a second: five keys 100 ms apart, then a short pause in which the file is written.
  for (let second = 0; second < 60; second += 1) {
    for (let key = 0; key < 5; key += 1) {
      code += 'x';
      session.edit(1, code);
      await vi.advanceTimersByTimeAsync(100);
    }
    code += ' ';
    session.edit(1, code);
    await vi.advanceTimersByTimeAsync(500);
  }
  expect(disk.writes).toHaveLength(60);
  expect(disk.versions).toHaveLength(0);
  await vi.advanceTimersByTimeAsync(VERSION_PAUSE_MS);
  expect(disk.versions).toEqual([disk.text]);

  // Typed just before closing: written and recorded as the notebook closes.
  session.edit(1, code + 'last');
  session.dispose();
  await vi.advanceTimersByTimeAsync(0);
  expect(disk.versions).toHaveLength(2);
  expect(parseNotebook(disk.versions[1]!).cells[0]?.code).toBe(code + 'last');
});

it('says why a version was refused, and a retry records it once the cause is gone', async () => {
  const { disk, io } = fakeDisk(newNotebookText('python'));
  const session = createNotebookSession(io);
  await session.load();
  disk.refuseVersions = 'provenance open failed: Read-only file system';
  session.edit(1, 'a = 1');
  await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS + VERSION_PAUSE_MS);
  expect(session.store.getState()).toMatchObject({
    saved: true,
    versionError: 'provenance open failed: Read-only file system',
  });
  disk.refuseVersions = null;
  await session.retryVersion();
  expect(session.store.getState().versionError).toBeNull();
  expect(disk.versions).toEqual([disk.text]);
  session.dispose();
});
