import { describe, expect, it, vi } from 'vitest';
import { createFolderLoads, isReload, sessionsInPath, type FolderLoadDeps } from './folderLoads';

function loads(stored: Record<string, string>, trusted: string[]) {
  const deps: FolderLoadDeps = {
    sessionFolder: vi.fn((id: string) => Promise.resolve(stored[id] ?? null)),
    admit: vi.fn((folder: string) => Promise.resolve(trusted.includes(folder))),
    samePath: (a, b) => a.replace(/\/$/, '') === b.replace(/\/$/, ''),
  };
  return { deps, loads: createFolderLoads(deps) };
}

describe('the folders a request makes the server load', () => {
  it.each([
    ['/session/ses_1/message', ['ses_1']],
    ['/session/ses%2F1?directory=%2Fw', ['ses/1']],
    ['/experimental/session/ses_2/x', ['ses_2']],
    ['/session', []],
    ['/session?directory=/w', []],
    ['/global/config', []],
  ])('%s names the sessions %j', (path, sessions) => {
    expect(sessionsInPath(path)).toEqual(sessions);
  });

  it.each([
    ['PATCH', '/global/config', true],
    ['POST', '/global/dispose', true],
    ['POST', '/instance/dispose?directory=/w', true],
    ['PATCH', '/config', true],
    ['GET', '/global/config', false],
    ['GET', '/config/providers', false],
    ['POST', '/configure', false],
  ])('%s %s reloads: %s', (method, path, reload) => {
    expect(isReload(method, path)).toBe(reload);
  });

  it('judges a session by the folder the server keeps it in, not the one the client names', async () => {
    const { deps, loads: gate } = loads({ mine: '/w/', theirs: '/dl/theirs' }, []);
    expect(await gate.session('mine', '/w')).toBe(true);
    expect(await gate.session('unknown', '/w')).toBe(true);
    expect(deps.admit).not.toHaveBeenCalled();
    expect(await gate.session('theirs', '/w')).toBe(false);
    expect(deps.admit).toHaveBeenCalledWith('/dl/theirs');
  });

  it('lets a reload through only once every folder named since is admitted', async () => {
    const { deps, loads: gate } = loads({ theirs: '/dl/theirs' }, ['/w', '/pane']);
    gate.named('/w');
    gate.named('/pane');
    gate.named('/pane/');
    expect(await gate.reload()).toBe(true);
    expect(deps.admit).toHaveBeenCalledTimes(2);
    await gate.session('theirs', '/w');
    expect(await gate.reload()).toBe(false);
    expect(deps.admit).toHaveBeenLastCalledWith('/dl/theirs');
  });
});
