import { describe, expect, it, vi } from 'vitest';
import { type MessageRecord, type SessionSummary } from '../core/agentRecords';
import type { TurnClient } from './conversationTypes';
import { setup } from '../testing/conversationSetup';

describe('changing sessions', () => {
  const listed: SessionSummary[] = [
    { id: 's1', title: 'Fit', directory: '/w/main' },
    { id: 's2', title: 'Plot', directory: '/w/main' },
  ];

  it.each<
    [string, (ops: ReturnType<typeof setup>['conversations']['ops']) => Promise<unknown>, string[]]
  >([
    [
      'rename trims and changes the listed title',
      (ops) => ops.renameSession('s1', '  Fit v2 '),
      ['Fit v2', 'Plot'],
    ],
    ['archiving removes it from the list', (ops) => ops.setSessionArchived('s1', true), ['Plot']],
    ['deleting removes it', (ops) => ops.deleteSession('s1'), ['Plot']],
  ])('%s', async (_name, change, titles) => {
    const { conversations, state } = setup(
      { listSessions: () => new Promise(() => {}) },
      {
        sessions: listed,
        currentId: 's1',
        threads: { s1: { blocks: [], index: {}, loaded: true } },
      },
    );
    await change(conversations.ops);
    expect(state().sessions.map((session) => session.title)).toEqual(titles);
  });

  it.each<[string, string]>([
    ['an empty title', '   '],
    ['the same title', 'Fit'],
  ])('does not rename to %s', async (_name, title) => {
    const { fake, conversations } = setup({}, { sessions: listed });
    await expect(conversations.ops.renameSession('s1', title)).resolves.toBe(false);
    expect(fake.renameSession).not.toHaveBeenCalled();
  });

  it('a failed change is reported and answers false', async () => {
    const { conversations, state } = setup(
      { moveSession: () => Promise.reject(new Error('Failed to move session (500)')) },
      { sessions: listed },
    );
    await expect(conversations.ops.moveSessionToWorkspace('s1', '/w/b')).resolves.toBe(false);
    expect(state()).toMatchObject({ error: 'Failed to move session (500)', sessions: listed });
  });

  it('a session deleted on screen is gone locally even when the server fails', async () => {
    const { conversations, state } = setup(
      { deleteSession: () => Promise.reject(new Error('Failed to delete session (500)')) },
      {
        sessions: listed,
        currentId: 's1',
        runningSessions: { s1: true },
        threads: { s1: { blocks: [], index: {}, loaded: true } },
      },
    );
    await conversations.ops.deleteSession('s1');
    expect(state()).toMatchObject({
      currentId: null,
      runningSessions: {},
      threads: {},
      error: 'Failed to delete session (500)',
    });
  });
});

describe('read-only sessions of an external agent runtime', () => {
  it('are the agent server’s sessions that the agent does not list, served beside it', async () => {
    const beside = {
      listSessions: vi.fn(() =>
        Promise.resolve([
          { id: 's-new', title: 'Known to both', updated: 5 },
          { id: 's-old', title: 'Agent server only', updated: 1 },
        ]),
      ),
      getMessages: vi.fn((): Promise<MessageRecord[]> => Promise.resolve([])),
    } as unknown as TurnClient;
    const { conversations, state, fake } = setup(
      {},
      { runtimeKind: 'acp' },
      { besideClient: () => beside },
    );
    await conversations.ops.refreshSessions();
    expect(
      state()
        .sessions.map((session) => session.id)
        .sort(),
    ).toEqual(['s-new', 's-old']);
    expect(state().readOnlySessions).toEqual({ 's-old': true });
    await conversations.ops.loadHistory('s-old');
    expect(beside.getMessages).toHaveBeenCalledWith('s-old');
    expect(fake.getMessages).not.toHaveBeenCalled();
  });

  it('are not looked for while the agent server is the runtime', async () => {
    const besideClient = vi.fn(() => null);
    const { conversations, state } = setup({}, {}, { besideClient });
    await conversations.ops.refreshSessions();
    expect(besideClient).not.toHaveBeenCalled();
    expect(state().readOnlySessions).toEqual({});
  });
});

describe('the sessions of every project in a browser', () => {
  const inFolder: Record<string, SessionSummary[]> = {
    '/w/assay': [{ id: 'a1', title: 'Binding curve', directory: '/w/assay', updated: 2 }],
    '/w/second': [{ id: 'b1', title: 'Titration', directory: '/w/second', updated: 3 }],
  };
  const listSessions = (folder?: string) =>
    folder !== undefined && inFolder[folder]
      ? Promise.resolve(inFolder[folder])
      : Promise.reject(new Error(`Failed to list sessions (403): ${folder} is not trusted`));

  it.each<[string, string[], string[] | 'error']>([
    ['each folder named in its own request', ['/w/assay', '/w/second'], ['b1', 'a1']],
    ['a folder that refuses lists none', ['/w/assay', '/w/untrusted', '/w/second'], ['b1', 'a1']],
    ['every folder refusing fails the list', ['/w/untrusted'], 'error'],
  ])('%s', async (_name, folders, listed) => {
    const { conversations, state, fake } = setup(
      { listSessions: vi.fn(listSessions) },
      {},
      { projectFolders: () => Promise.resolve(folders) },
    );
    await conversations.ops.refreshSessions();
    if (listed === 'error') expect(state().sessionsStatus).toBe('error');
    else expect(state().sessions.map((session) => session.id)).toEqual(listed);
    expect(fake.listSessions).not.toHaveBeenCalledWith();
  });
});
