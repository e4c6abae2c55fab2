import { describe, expect, it, vi } from 'vitest';
import { initialCatalogFields } from './catalog';
import { initialConversationFields } from './conversations';
import { chatFolderOf, createDraftWorkspaces, isChatFolder } from './draftWorkspaces';
import { datedName, type SessionView } from './sessionFields';

function setup(mode = { desktop: true, browserMode: false }, fields: Partial<SessionView> = {}) {
  let state: SessionView = {
    ...initialConversationFields(),
    ...initialCatalogFields(),
    status: 'ready',
    workspace: '/w/main',
    webWorkspace: null,
    switching: false,
    modelSwitching: false,
    runtimeStartedAt: 0,
    defaultModel: null,
    error: null,
    ...fields,
  };
  const backend = {
    setWorkspace: vi.fn((path: string): Promise<unknown> => Promise.resolve(path)),
    newDatedWorkspace: vi.fn((name: string): Promise<unknown> =>
      Promise.resolve(`/base/sessions/${name}`),
    ),
    kernelReset: vi.fn(() => Promise.reject(new Error('no kernel'))),
    markSession: vi.fn(() => Promise.resolve()),
    workspaceBase: vi.fn(() => Promise.resolve('/base')),
    whoami: vi.fn(() => Promise.resolve({ directory: '/srv/u', chat_directory: '/srv/u/chats' })),
  };
  // On the desktop the runtime follows the back end's workspace when it reconnects.
  let runtimeFolder: string | null = state.workspace;
  backend.setWorkspace.mockImplementation((path: string) => {
    runtimeFolder = path;
    return Promise.resolve(path);
  });
  backend.newDatedWorkspace.mockImplementation((name: string) => {
    runtimeFolder = `/base/sessions/${name}`;
    return Promise.resolve(runtimeFolder);
  });
  const connectRetry = vi.fn(() => {
    if (mode.desktop) state = { ...state, workspace: runtimeFolder };
    return Promise.resolve(state.status === 'ready');
  });
  const refreshSessions = vi.fn(() => Promise.resolve());
  const loadCatalog = vi.fn(() => Promise.resolve());
  const drafts = createDraftWorkspaces({
    get: () => state,
    set: (changed) => {
      state = { ...state, ...changed };
    },
    backend,
    mode,
    connectRetry,
    refreshSessions,
    loadCatalog,
    errorText: (error) => (error instanceof Error ? error.message : String(error)),
    now: () => new Date(2025, 2, 7, 9, 5),
    texts: { contextCleared: 'Chat context cleared.' },
  });
  return {
    drafts,
    backend,
    connectRetry,
    refreshSessions,
    loadCatalog,
    state: () => state,
    patch: (changed: Partial<SessionView>) => {
      state = { ...state, ...changed };
    },
    moveRuntimeElsewhere: (folder: string | null) => {
      runtimeFolder = folder;
      backend.setWorkspace.mockImplementation((path: string) => Promise.resolve(path));
    },
  };
}

describe('folder names', () => {
  it.each<[string, boolean]>([
    ['/base/.tamsu-chats', true],
    ['/base/.tamsu-chats/', true],
    ['C:\\Users\\a\\.tamsu-chats', true],
    ['/base/.tamsu-chats/x', false],
    ['/base/chats', false],
  ])('%s is a chat folder: %s', (folder, chat) => {
    expect(isChatFolder(folder)).toBe(chat);
  });

  it('dates a new folder by the local minute and keeps the chat folder under the base', () => {
    expect(datedName(new Date(2025, 2, 7, 9, 5))).toBe('2025-03-07-0905');
    expect(chatFolderOf('/base/')).toBe('/base/.tamsu-chats');
  });
});

describe('switching the workspace', () => {
  it('moves the runtime, aims the draft there and reloads the list and catalogue', async () => {
    const { drafts, backend, connectRetry, refreshSessions, loadCatalog, state } = setup(
      undefined,
      { currentId: 's1', sessionAgents: { draft: 'plan', s1: 'build' } },
    );
    await drafts.ops.switchWorkspace({ path: '/w/b', key: 'draft:p2' });
    expect(backend.setWorkspace).toHaveBeenCalledWith('/w/b');
    expect(backend.kernelReset).toHaveBeenCalled();
    expect(connectRetry).toHaveBeenCalled();
    expect(refreshSessions).toHaveBeenCalled();
    expect(loadCatalog).toHaveBeenCalled();
    expect(state()).toMatchObject({
      currentId: null,
      switching: false,
      workspace: '/w/b',
      error: null,
      draftWorkspaces: { 'draft:p2': '/w/b' },
      sessionAgents: { s1: 'build' },
    });
  });

  it('a dated target makes a new folder', async () => {
    const { drafts, backend, state } = setup();
    await drafts.ops.ensureDraftWorkspace();
    expect(backend.newDatedWorkspace).toHaveBeenCalledWith('2025-03-07-0905');
    expect(state().draftWorkspaces).toEqual({ draft: '/base/sessions/2025-03-07-0905' });
    // A draft that has a folder keeps it.
    await drafts.ops.ensureDraftWorkspace();
    expect(backend.newDatedWorkspace).toHaveBeenCalledTimes(1);
  });

  it('a failure is shown and the switch ends', async () => {
    const { drafts, backend, state } = setup();
    backend.setWorkspace.mockRejectedValueOnce(new Error('not a folder'));
    await drafts.ops.switchWorkspace({ path: '/nope' });
    expect(state()).toMatchObject({ error: 'not a folder', switching: false });
  });

  it('browser mode only changes the folder it shows', async () => {
    const { drafts, backend, state } = setup({ desktop: false, browserMode: true });
    await drafts.ops.setDraftChat(true);
    expect(backend.setWorkspace).not.toHaveBeenCalled();
    expect(state()).toMatchObject({
      workspace: '/srv/u/chats',
      webWorkspace: '/srv/u/chats',
      draftWorkspaces: { draft: '/srv/u/chats' },
    });
  });

  it('a chat draft on the desktop goes to the chat folder of the base', async () => {
    const { drafts, backend, state } = setup();
    await drafts.ops.setDraftChat(true);
    expect(backend.setWorkspace).toHaveBeenCalledWith('/base/.tamsu-chats');
    await drafts.ops.setDraftChat(false);
    expect(state().draftWorkspaces).toEqual({});
  });
});

describe('drafts', () => {
  it('/new keeps the folder and leaves a divider', () => {
    const { drafts, state } = setup(undefined, { currentId: 's1' });
    drafts.ops.startDraftInCurrentWorkspace('draft:p1');
    expect(state().currentId).toBeNull();
    expect(state().draftWorkspaces).toEqual({ 'draft:p1': '/w/main' });
    expect(state().threads['draft:p1']!.blocks).toEqual([
      { kind: 'status-line', text: 'Chat context cleared.', tone: 'review', divider: true },
    ]);
  });

  it('a folder that is already the workspace needs no switch', async () => {
    const { drafts, backend, state } = setup(undefined, { currentId: 's1' });
    await drafts.ops.startDraftInWorkspace('/w/main/', 'draft:p1');
    expect(backend.setWorkspace).not.toHaveBeenCalled();
    expect(state()).toMatchObject({ currentId: null, draftWorkspaces: { 'draft:p1': '/w/main/' } });
  });

  it('startDraft forgets the folder, resetDraftView keeps it', () => {
    const { drafts, state, patch } = setup();
    patch({ draftWorkspaces: { draft: '/w/b' } });
    drafts.ops.resetDraftView();
    expect(state().draftWorkspaces).toEqual({ draft: '/w/b' });
    drafts.ops.startDraft();
    expect(state().draftWorkspaces).toEqual({});
  });
});

describe('entering a draft folder before its first turn', () => {
  it('switches to the draft folder and reconnects', async () => {
    const { drafts, backend, state, patch } = setup();
    patch({ draftWorkspaces: { 'draft:p1': '/w/b' } });
    await drafts.enterDraftFolder('draft:p1');
    expect(backend.setWorkspace).toHaveBeenCalledWith('/w/b');
    expect(state()).toMatchObject({ workspace: '/w/b', switching: false });
  });

  it('creates a dated folder for a draft without one', async () => {
    const { drafts, backend } = setup();
    await drafts.enterDraftFolder('draft');
    expect(backend.newDatedWorkspace).toHaveBeenCalledWith('2025-03-07-0905');
  });

  it('refuses when the runtime did not come back', async () => {
    const { drafts, patch } = setup();
    patch({ status: 'error', draftWorkspaces: { draft: '/w/main' } });
    await expect(drafts.enterDraftFolder('draft')).rejects.toThrow(
      'Runtime did not reconnect before creating the session.',
    );
  });

  it('refuses when the runtime works elsewhere, so nothing is filed apart', async () => {
    const { drafts, patch, moveRuntimeElsewhere } = setup();
    patch({ draftWorkspaces: { draft: '/w/b' } });
    moveRuntimeElsewhere('/w/main');
    await expect(drafts.enterDraftFolder('draft')).rejects.toThrow(
      'The runtime is working in /w/main, not /w/b, so this conversation would be filed apart from the files it creates. Try again.',
    );
  });

  it('does nothing outside the desktop', async () => {
    const { drafts, backend, connectRetry } = setup({ desktop: false, browserMode: true });
    await drafts.enterDraftFolder('draft');
    expect(backend.newDatedWorkspace).not.toHaveBeenCalled();
    expect(connectRetry).not.toHaveBeenCalled();
  });
});
