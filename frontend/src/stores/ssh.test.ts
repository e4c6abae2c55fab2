import { describe, expect, it, vi } from 'vitest';
import { createSshStore, type SshDeps } from './ssh';

function fakeSsh(overrides: Partial<SshDeps> = {}) {
  let emit: (list: unknown) => void = () => {};
  const deps: SshDeps = {
    desktop: true,
    sharingSupported: vi.fn(() => Promise.resolve(true)),
    sessions: vi.fn(() => Promise.resolve([])),
    connect: vi.fn(() => Promise.resolve(null)),
    answer: vi.fn(() => Promise.resolve(null)),
    disconnect: vi.fn(() => Promise.resolve(null)),
    onState: (handler) => {
      emit = handler;
      return () => {};
    },
    ...overrides,
  };
  const store = createSshStore(deps);
  return { deps, store, emit: (list: unknown) => emit(list) };
}

const session = (host: string, status: string, prompt: string | null = null) => ({
  host,
  status,
  prompt,
  notice: null,
  error: null,
});

describe('ssh sessions', () => {
  it('"ssh:state" opens the dialog for a prompt and closes it once that host is connected', async () => {
    const { store, emit } = fakeSsh();
    await store.getState().init();
    emit([session('lab', 'connecting'), session('gpu', 'prompt', 'Password:')]);
    expect(store.getState().dialogHost).toBe('gpu');
    // Another host connecting keeps the open dialog.
    emit([session('lab', 'connected'), session('gpu', 'connecting')]);
    expect(store.getState().dialogHost).toBe('gpu');
    emit([session('lab', 'connected'), session('gpu', 'connected')]);
    expect(store.getState().dialogHost).toBeNull();
    expect(Object.keys(store.getState().sessions)).toEqual(['lab', 'gpu']);
  });

  it('an event clears the answer being sent', async () => {
    const { store, emit } = fakeSsh({ answer: () => new Promise(() => {}) });
    await store.getState().init();
    emit([session('gpu', 'prompt', 'Password:')]);
    void store.getState().answer('secret');
    expect(store.getState().submitting).toBe(true);
    emit([session('gpu', 'prompt', 'Verification code:')]);
    expect(store.getState()).toMatchObject({ submitting: false, dialogHost: 'gpu' });
  });

  it.each([
    ['connect', (store: ReturnType<typeof fakeSsh>['store']) => store.getState().connect('gpu')],
    [
      'answer',
      async (store: ReturnType<typeof fakeSsh>['store']) => {
        store.setState({ dialogHost: 'gpu' });
        await store.getState().answer('secret');
      },
    ],
  ])('a failed %s marks the session failed with the error', async (_, act) => {
    const { store } = fakeSsh({
      connect: () => Promise.reject('no route to host'),
      answer: () => Promise.reject('no route to host'),
    });
    await act(store);
    expect(store.getState().sessions.gpu).toMatchObject({
      status: 'failed',
      prompt: null,
      error: 'no route to host',
    });
    expect(store.getState()).toMatchObject({ dialogHost: 'gpu', submitting: false });
  });

  it('cancel closes the dialog and disconnects its host', async () => {
    const { deps, store, emit } = fakeSsh();
    await store.getState().init();
    emit([session('gpu', 'prompt', 'Password:')]);
    store.getState().cancel();
    await Promise.resolve();
    expect(deps.disconnect).toHaveBeenCalledWith('gpu');
    expect(store.getState().dialogHost).toBeNull();
    await vi.waitFor(() => expect(store.getState().sessions).toEqual({}));
  });

  it("moves a host's generation each time its connection comes or goes, and only then", async () => {
    const { store, emit } = fakeSsh({
      sessions: () => Promise.resolve([session('lab', 'connected')]),
    });
    await store.getState().init();
    expect(store.getState().generations).toEqual({ lab: 1 });
    emit([session('lab', 'connected'), session('gpu', 'connecting')]);
    expect(store.getState().generations).toEqual({ lab: 1 });
    emit([session('lab', 'connected'), session('gpu', 'connected')]);
    expect(store.getState().generations).toEqual({ lab: 1, gpu: 1 });
    // A dropped connection and the one that replaced it are two changes.
    emit([session('lab', 'connecting'), session('gpu', 'connected')]);
    emit([session('lab', 'connected'), session('gpu', 'connected')]);
    await store.getState().disconnect('gpu');
    expect(store.getState().generations).toEqual({ lab: 3, gpu: 2 });
  });

  it('outside the desktop only records that sharing is unsupported', async () => {
    const { deps, store } = fakeSsh({ desktop: false });
    await store.getState().init();
    expect(store.getState().sharingSupported).toBe(false);
    expect(deps.sessions).not.toHaveBeenCalled();
  });
});
