import { describe, expect, it, vi } from 'vitest';
import { type MessageRecord, type SessionSummary } from '../core/agentRecords';
import { setup, userMessage, answer } from '../testing/conversationSetup';

describe('opening a session', () => {
  const elsewhere: SessionSummary = { id: 's1', title: 'Fit', directory: '/w/other' };

  it('moves the runtime to its folder, files it there and shows its history', async () => {
    const { fake, backend, connectRetry, conversations, state } = setup(
      {
        getMessages: () =>
          Promise.resolve([userMessage('m1', 'fit it'), answer('m2', 'Fitting…', { created: 5 })]),
      },
      { sessions: [elsewhere] },
    );
    await conversations.ops.openSession('s1');
    // A conversation's folder that is gone is said, never made again empty.
    expect(backend.setWorkspace).toHaveBeenCalledWith('/w/other', 'fail');
    expect(backend.kernelReset).toHaveBeenCalled();
    expect(connectRetry).toHaveBeenCalled();
    expect(backend.markSession).toHaveBeenCalledWith('s1');
    expect(fake.listPermissions).toHaveBeenCalled();
    expect(state()).toMatchObject({
      currentId: 's1',
      switching: false,
      runningSessions: { s1: true },
    });
    expect(state().threads.s1!.blocks).toEqual([
      { kind: 'user', text: 'fit it', messageID: 'm1' },
      { kind: 'agent', markdown: 'Fitting…', messageID: 'm2', created: 5 },
    ]);
  });

  it.each<[string, number, boolean]>([
    ['a turn of the current runtime is running', 10, true],
    ['a turn cut off by an earlier runtime is not', 100, false],
  ])('%s', async (_name, runtimeStartedAt, running) => {
    const { conversations, state } = setup(
      { getMessages: () => Promise.resolve([answer('m2', 'Fitting…', { created: 50 })]) },
      { runtimeStartedAt },
    );
    await conversations.ops.openSession('s1');
    expect('s1' in state().runningSessions).toBe(running);
  });

  it('applies only the later of two opens that overlap', async () => {
    const histories: Record<string, (messages: MessageRecord[]) => void> = {};
    const { conversations, state } = setup({
      getMessages: (id: string) => new Promise((resolve) => (histories[id] = resolve)),
    });
    const first = conversations.ops.openSession('s1');
    const second = conversations.ops.openSession('s2');
    await vi.waitFor(() => expect(Object.keys(histories).sort()).toEqual(['s2']));
    histories.s2!([userMessage('m9', 'second')]);
    await Promise.all([first, second]);
    expect(state().currentId).toBe('s2');
    expect(state().threads.s1).toBeUndefined();
  });

  it('says which folder could not be opened', async () => {
    const { backend, conversations, state } = setup({}, { sessions: [elsewhere] });
    backend.setWorkspace.mockRejectedValueOnce(new Error('no such folder'));
    await conversations.ops.openSession('s1');
    expect(state().error).toBe(
      'Could not open /w/other, the folder this conversation works in (no such folder). Its files will not open until that folder is reachable.',
    );
    expect(state().switching).toBe(false);
  });

  it('shows a failed history with a retry, and loads it again on the next open', async () => {
    const getMessages = vi
      .fn<() => Promise<MessageRecord[]>>()
      .mockRejectedValueOnce(new Error('Failed to load messages (500)'))
      .mockResolvedValue([userMessage('m1', 'hello')]);
    const { conversations, state } = setup({ getMessages });
    await conversations.ops.openSession('s1');
    expect(state().threads.s1).toMatchObject({
      historyError: 'Failed to load messages (500)',
      blocks: [{ kind: 'status-line', tone: 'error', retry: true }],
    });
    await conversations.ops.openSession('s1');
    expect(state().threads.s1!.historyError).toBeUndefined();
    expect(state().threads.s1!.blocks).toEqual([{ kind: 'user', text: 'hello', messageID: 'm1' }]);
  });

  it('loads a side pane history once and leaves failures silent', async () => {
    const getMessages = vi.fn(() => Promise.resolve([userMessage('m1', 'hello')]));
    const { conversations, state } = setup({ getMessages });
    await conversations.ops.loadHistory('s3');
    await conversations.ops.loadHistory('s3');
    expect(getMessages).toHaveBeenCalledTimes(1);
    expect(state().currentId).toBeNull();
    expect(state().threads.s3!.loaded).toBe(true);
  });
});

describe('reconciling running turns', () => {
  it('unlocks a session whose idle event was missed and keeps a running one', async () => {
    const { conversations, state } = setup(
      {
        getMessages: (id: string) =>
          Promise.resolve([
            userMessage('m1', 'go'),
            answer('m2', 'Done it.', id === 's1' ? { created: 2, completed: 3 } : { created: 2 }),
          ]),
      },
      { runningSessions: { s1: true, s2: true }, shellTurns: { s1: true } },
    );
    await conversations.ops.reconcileRunning();
    expect(state().runningSessions).toEqual({ s2: true });
    expect(state().shellTurns).toEqual({});
    expect(state().threads.s1!.blocks.at(-1)).toMatchObject({
      kind: 'agent',
      markdown: 'Done it.',
    });
  });
});
