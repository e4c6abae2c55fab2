import { describe, expect, it, vi } from 'vitest';
import { createSshSessionStore, type SshBackend } from './sshSessions';

function setup(desktop = true) {
  let push: (list: unknown) => void = () => {};
  const backend: SshBackend = {
    desktop,
    sharingSupported: vi.fn(() => Promise.resolve(true)),
    sessions: vi.fn(() => Promise.resolve([{ host: 'gpu1', status: 'connected' }])),
    onState: vi.fn((handler: (list: unknown) => void) => {
      push = handler;
      return () => {};
    }),
    connect: vi.fn(() => Promise.resolve(null)),
    answer: vi.fn(() => Promise.resolve(null)),
    disconnect: vi.fn(() => Promise.resolve()),
  };
  const store = createSshSessionStore(backend);
  return { store, backend, push: (list: unknown) => push(list) };
}

const session = (host: string, status: string, extra: object = {}) => ({ host, status, ...extra });

describe('the ssh session store', () => {
  it('starts once, reading the sessions and following the back end’s reports', async () => {
    const { store, backend, push } = setup();
    await store.getState().init();
    await store.getState().init();
    expect(backend.onState).toHaveBeenCalledTimes(1);
    expect(store.getState()).toMatchObject({
      sharingSupported: true,
      sessions: { gpu1: { host: 'gpu1', status: 'connected', prompt: null } },
    });
    push([session('gpu1', 'connected'), session('hpc', 'prompt', { prompt: 'Password:' })]);
    expect(store.getState().dialogHost).toBe('hpc');
    await store.getState().answer('hunter2');
    expect(backend.answer).toHaveBeenCalledWith('hpc', 'hunter2');
    expect(store.getState().submitting).toBe(true);
    push([session('hpc', 'prompt', { prompt: 'Verification code:' })]);
    expect(store.getState()).toMatchObject({ dialogHost: 'hpc', submitting: false });
    push([session('hpc', 'connected'), { status: 'prompt' }]);
    expect(store.getState().dialogHost).toBeNull();
    expect(Object.keys(store.getState().sessions)).toEqual(['hpc']);
  });

  it('records a failed connect or answer as failed, without a prompt', async () => {
    const { store, backend } = setup();
    vi.mocked(backend.connect).mockRejectedValue(new Error('no route to host'));
    await store.getState().connect('far');
    expect(store.getState().dialogHost).toBe('far');
    expect(store.getState().sessions.far).toMatchObject({
      status: 'failed',
      error: 'no route to host',
      prompt: null,
    });
    vi.mocked(backend.answer).mockRejectedValue(new Error('no sign-in is in progress'));
    await store.getState().answer('secret');
    expect(store.getState()).toMatchObject({
      submitting: false,
      sessions: { far: { status: 'failed', error: 'no sign-in is in progress' } },
    });
  });

  it('cancelling ends the sign-in; dismissing only closes the dialog', async () => {
    const { store, backend } = setup();
    await store.getState().connect('hpc');
    store.getState().dismiss();
    expect(backend.disconnect).not.toHaveBeenCalled();
    await store.getState().connect('hpc');
    await store.getState().cancel();
    expect(backend.disconnect).toHaveBeenCalledWith('hpc');
    expect(store.getState().dialogHost).toBeNull();
  });

  it('outside the desktop application only notes that sharing is not supported', async () => {
    const { store, backend } = setup(false);
    await store.getState().init();
    expect(store.getState().sharingSupported).toBe(false);
    expect(backend.sessions).not.toHaveBeenCalled();
  });
});
