// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

type Gateway = typeof import('./gateway');
type Commands = typeof import('./commands');

const realFetch = window.fetch.bind(window);

async function loadBrowserMode(): Promise<{ gateway: Gateway; commands: Commands }> {
  vi.resetModules();
  window.__VY_WEB__ = true;
  return { gateway: await import('./gateway'), commands: await import('./commands') };
}

function answer(status: number, body: unknown, type = 'application/json') {
  return new Response(typeof body === 'string' ? body : JSON.stringify(body), {
    status,
    headers: { 'content-type': type },
  });
}

beforeEach(() => {
  localStorage.clear();
  window.history.replaceState(null, '', '/');
});

afterEach(() => {
  delete window.__VY_WEB__;
  window.fetch = realFetch;
});

describe('token capture', () => {
  it.each([
    ['query', '/live?token=q1', 'q1'],
    ['fragment first', '/live?token=q1#token=f1', 'f1'],
    ['blank fragment ignored', '/live?token=%20#token=', null],
  ])('%s', async (_name, address, stored) => {
    window.history.replaceState(null, '', address);
    const { gateway } = await loadBrowserMode();
    gateway.captureGatewayToken();
    expect(localStorage.getItem('vy_gateway_token')).toBe(stored);
    if (stored) expect(window.location.href).toBe(`${window.location.origin}/live`);
    else expect(window.location.pathname + window.location.search).toBe(address.split('#')[0]);
  });

  it('does nothing outside browser mode', async () => {
    window.history.replaceState(null, '', '/?token=abc');
    vi.resetModules();
    const gateway = await import('./gateway');
    gateway.captureGatewayToken();
    expect(localStorage.getItem('vy_gateway_token')).toBeNull();
    expect(window.location.search).toBe('?token=abc');
  });
});

describe('unauthorised-answer hook', () => {
  it.each([
    ['a relative gateway route', '/v1/runs', true],
    ['the page origin', `${window.location.origin}/v1/whoami`, true],
    ['another origin', 'https://models.example.com/v1/models', false],
  ])('a 401 from %s', async (_name, address, clears) => {
    window.fetch = vi.fn(() => Promise.resolve(answer(401, { error: 'no' })));
    const { gateway } = await loadBrowserMode();
    gateway.setGatewayToken('t');
    const callback = vi.fn();
    gateway.onUnauthorized(callback);
    gateway.installUnauthorizedHook();
    const response = await window.fetch(address);
    expect(response.status).toBe(401);
    expect(gateway.getGatewayToken()).toBe(clears ? null : 't');
    expect(callback).toHaveBeenCalledTimes(clears ? 1 : 0);
  });

  it('passes other answers through untouched', async () => {
    window.fetch = vi.fn(() => Promise.resolve(answer(403, {})));
    const { gateway } = await loadBrowserMode();
    gateway.setGatewayToken('t');
    gateway.installUnauthorizedHook();
    expect((await window.fetch('/v1/runs')).status).toBe(403);
    expect(gateway.getGatewayToken()).toBe('t');
  });
});

describe('gateway routes in browser mode', () => {
  function serve(routes: Record<string, () => Response>) {
    const seen: { url: string; init?: RequestInit }[] = [];
    window.fetch = vi.fn((input: string | URL | Request, init?: RequestInit) => {
      const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
      seen.push({ url, init });
      const path = url.slice(window.location.origin.length).split('?')[0]!;
      const route = routes[path];
      return Promise.resolve(route ? route() : answer(404, 'not found', 'text/plain'));
    });
    return seen;
  }

  it('sends the stored token as a bearer', async () => {
    const seen = serve({ '/v1/projects': () => answer(200, [{ id: '1' }]) });
    const { gateway, commands } = await loadBrowserMode();
    gateway.setGatewayToken('secret');
    await expect(commands.listProjects()).resolves.toEqual([{ id: '1' }]);
    expect(seen[0]!.init?.headers).toEqual({ Authorization: 'Bearer secret' });
  });

  it.each<[string, (c: Commands) => Promise<unknown>, Record<string, () => Response>, unknown]>([
    ['null projects', (c) => c.listProjects(), { '/v1/projects': () => answer(200, null) }, []],
    ['failed run log', (c) => c.readRunLog('h'), {}, null],
    ['failed listing', (c) => c.listDir('a', null), {}, []],
    [
      'zen models',
      (c) => c.zenModels(),
      { '/v1/zen-models': () => answer(200, { models: ['m'] }) },
      ['m'],
    ],
    [
      'ticket',
      (c) => c.previewUrl('a b.png', null, '/w'),
      { '/v1/fs/ticket': () => answer(200, { ticket: 't/1' }) },
      `${window.location.origin}/v1/fs/read?ticket=t%2F1`,
    ],
    [
      'no ticket',
      (c) => c.previewUrl('a.png', null),
      { '/v1/fs/ticket': () => answer(200, {}) },
      null,
    ],
    [
      'null artifact query',
      (c) => c.queryArtifacts({ search: '', scope: null }),
      { '/v1/artifacts/query': () => answer(200, null) },
      { rows: [], total: 0 },
    ],
    [
      'text answer',
      (c) => c.readRunLog('h'),
      { '/v1/runs/log': () => answer(200, 'line 1', 'text/plain') },
      'line 1',
    ],
  ])('%s', async (_name, run, routes, expected) => {
    serve(routes);
    const { commands } = await loadBrowserMode();
    await expect(run(commands)).resolves.toEqual(expected);
  });

  it.each<[string, (c: Commands) => Promise<unknown>, Record<string, () => Response>, string]>([
    [
      'null new project',
      (c) => c.createProject('p'),
      { '/v1/projects': () => answer(200, null) },
      'the gateway did not return the new project',
    ],
    [
      'post error text',
      (c) => c.createProject('p'),
      { '/v1/projects': () => answer(409, { error: 'name taken' }) },
      'name taken',
    ],
    [
      'post without error text',
      (c) => c.createProject('p'),
      { '/v1/projects': () => answer(500, 'x', 'text/plain') },
      'HTTP 500',
    ],
    ['get status', (c) => c.artifactVersions('/w', 'a'), {}, 'HTTP 404'],
    ['failed runs query', (c) => c.queryRuns({ q: 1 }), {}, 'HTTP 404'],
    [
      'null lockfile',
      (c) => c.artifactEnvLockfile('/w', 'h'),
      { '/v1/artifacts/env-lockfile': () => answer(200, null) },
      'lockfile unavailable',
    ],
    [
      'empty snapshot',
      (c) => c.artifactSnapshotPath('/w', 'a', 2),
      { '/v1/artifacts/snapshot': () => answer(200, '', 'text/plain') },
      'saved version unavailable',
    ],
    [
      'null comparison',
      (c) => c.artifactCompare('/w', 'a', 2),
      { '/v1/artifacts/compare': () => answer(200, null) },
      'comparison unavailable',
    ],
  ])('%s fails with its text', async (_name, run, routes, expected) => {
    serve(routes);
    const { commands } = await loadBrowserMode();
    await expect(run(commands)).rejects.toBe(expected);
  });

  it('names query parameters and leaves out absent ones', async () => {
    const seen = serve({ '/v1/fs/list': () => answer(200, []) });
    const { commands } = await loadBrowserMode();
    await commands.listDir('sub dir', null, '/w');
    expect(seen[0]!.url).toBe(`${window.location.origin}/v1/fs/list?path=sub%20dir&dir=%2Fw`);
  });
});
