import { afterEach, describe, expect, it, vi } from 'vitest';
import { folderTrustAnswer } from '../core/folderTrust';

type Commands = typeof import('./commands');
type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

function fakeShell(answers: Answers = {}) {
  const calls: [string, Record<string, unknown>][] = [];
  const listeners = new Map<string, (payload: unknown) => void>();
  return {
    calls,
    listeners,
    invoke: vi.fn((command: string, args: Record<string, unknown> = {}) => {
      calls.push([command, args]);
      const respond = answers[command];
      if (!respond) return Promise.reject(`${command} is not available yet`);
      try {
        return Promise.resolve(respond(args));
      } catch (error) {
        return Promise.reject(error instanceof Error ? error : String(error));
      }
    }),
    listen: vi.fn((event: string, callback: (payload: unknown) => void) => {
      listeners.set(event, callback);
      return () => listeners.delete(event);
    }),
  };
}

async function load(win?: object): Promise<Commands> {
  vi.resetModules();
  if (win) vi.stubGlobal('window', win);
  return import('./commands');
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const NOT_DESKTOP = 'not running in the desktop app';
const emptyRuns = { rows: [], total: 0, facets: { status: [], surface: [] } };

describe('outside the desktop', () => {
  type Case = [string, (c: Commands) => Promise<unknown>, { answer: unknown } | { reject: string }];
  const cases: Case[] = [
    ['start_runtime', (c) => c.startRuntime(), { answer: null }],
    ['runtime_started_at', (c) => c.runtimeStartedAt(), { answer: 0 }],
    ['folder_agent_trust', (c) => c.folderAgentTrust('/f'), { answer: folderTrustAnswer() }],
    ['trust_folder', (c) => c.trustFolder('/f', 'sha256:x'), { answer: null }],
    ['set_proxy_setting', (c) => c.setProxySetting('none', null), { answer: undefined }],
    ['log_debug', (c) => c.logDebug('x'), { answer: undefined }],
    ['workspace_path', (c) => c.workspacePath(), { answer: null }],
    ['workspace_base', (c) => c.workspaceBase(), { answer: null }],
    ['set_workspace', (c) => c.setWorkspace('/w'), { reject: NOT_DESKTOP }],
    ['list_projects', (c) => c.listProjects(), { answer: [] }],
    ['create_project', (c) => c.createProject('p'), { reject: NOT_DESKTOP }],
    ['rename_project', (c) => c.renameProject('1', 'p'), { reject: NOT_DESKTOP }],
    ['pick_folder', (c) => c.pickFolder(), { answer: null }],
    ['add_files_to_workspace', (c) => c.addFilesToWorkspace(), { answer: [] }],
    ['save_text_file', (c) => c.saveTextFile('a.txt', 'x'), { answer: { kind: 'not-desktop' } }],
    [
      'write_export_file',
      (c) => c.writeExportFile('/d', 'n', 'x'),
      { reject: 'Exporting needs the desktop app' },
    ],
    ['read_artifact', (c) => c.readArtifact('a', null), { answer: null }],
    ['read_detached_artifact', (c) => c.readDetachedArtifact('/d', 'a'), { reject: NOT_DESKTOP }],
    ['preview_url', (c) => c.previewUrl('a', null), { answer: null }],
    ['resolve_artifact', (c) => c.resolveArtifact('figs/a.png'), { answer: 'figs/a.png' }],
    ['probe_large_file', (c) => c.probeLargeFile('a', null), { answer: null }],
    ['list_dir', (c) => c.listDir('', null), { answer: [] }],
    ['locate_local_path', (c) => c.locateLocalPath('a', null), { answer: null }],
    ['get_approval_mode', (c) => c.getApprovalMode(), { answer: 'approve' }],
    ['get_agent_models', (c) => c.getAgentModels(), { answer: {} }],
    ['read_memory', (c) => c.readMemory('global'), { answer: '' }],
    ['get_memory_enabled', (c) => c.getMemoryEnabled(), { answer: false }],
    ['read_skill_markdown', (c) => c.readSkillMarkdown('x'), { reject: NOT_DESKTOP }],
    ['zen_models', (c) => c.zenModels(), { answer: [] }],
    ['kernel_execute', (c) => c.kernelExecute('1', null, null, null), { answer: null }],
    [
      'record_provenance',
      (c) => c.recordProvenance({ path: 'a', tool: 'write' }),
      { answer: null },
    ],
    ['list_provenance', (c) => c.listProvenance('a'), { answer: [] }],
    ['record_run', (c) => c.recordRun({ command: 'ls', log: '', status: 'ok' }), { answer: null }],
    ['query_runs_cmd', (c) => c.queryRuns({}), { answer: emptyRuns }],
    ['commit_workspace_snapshot', (c) => c.commitWorkspaceSnapshot('m'), { answer: false }],
    ['workspace_watch_notice_cmd', (c) => c.workspaceWatchNotice(), { answer: null }],
    [
      'query_artifacts_cmd',
      (c) => c.queryArtifacts({ search: '', scope: null }),
      { answer: { rows: [], total: 0 } },
    ],
    ['artifact_versions_cmd', (c) => c.artifactVersions('/w', 'a'), { answer: [] }],
    [
      'artifact_env_lockfile_cmd',
      (c) => c.artifactEnvLockfile('/w', 'h'),
      { reject: 'lockfile unavailable' },
    ],
    [
      'artifact_snapshot_path_cmd',
      (c) => c.artifactSnapshotPath('/w', 'a', 2),
      { reject: 'saved version unavailable' },
    ],
    [
      'artifact_compare_cmd',
      (c) => c.artifactCompare('/w', 'a', 2),
      { reject: 'comparison unavailable' },
    ],
    ['gateway_status', (c) => c.gatewayStatus(), { answer: null }],
    ['terminal_open', (c) => c.terminalOpen('t', null, 80, 24), { reject: NOT_DESKTOP }],
    ['terminal_close', (c) => c.terminalClose('t'), { answer: undefined }],
    ['terminal_output_parsed', (c) => c.terminalOutputParsed('t'), { answer: undefined }],
    [
      'acp_start',
      (c) => c.acpStart('a', 'cmd', []),
      { reject: 'ACP agents run on the desktop host, not in the browser client' },
    ],
    ['agent_browser_profiles', (c) => c.agentBrowserProfiles(), { answer: [] }],
    ['add_compute_machine', (c) => c.addComputeMachine('h'), { reject: NOT_DESKTOP }],
    ['ssh_sharing_supported', (c) => c.sshSharingSupported(), { answer: false }],
    ['tamsu_status', (c) => c.tamsuStatus(), { answer: null }],
    ['tamsu_device_start', (c) => c.tamsuDeviceStart(), { reject: NOT_DESKTOP }],
    ['agent_usage', (c) => c.agentUsage(0, 0), { answer: null }],
    ['openInJupyterLab', (c) => c.openInJupyterLab('a.ipynb'), { answer: false }],
  ];

  it.each(cases)('%s', async (_name, run, expected) => {
    const commands = await load();
    const settled = run(commands);
    if ('reject' in expected) await expect(settled).rejects.toBe(expected.reject);
    else await expect(settled).resolves.toEqual(expected.answer);
  });

  it('also in a plain browser page without the shell', async () => {
    const commands = await load({ location: { origin: 'http://localhost' } });
    await expect(commands.listProjects()).resolves.toEqual([]);
    await expect(commands.setWorkspace('/w')).rejects.toBe(NOT_DESKTOP);
  });

  it('event subscriptions answer an unsubscribe that does nothing', async () => {
    const commands = await load();
    const unsubscribe = commands.onSetupProgress(() => {});
    expect(() => unsubscribe()).not.toThrow();
  });
});

describe('in the desktop', () => {
  async function desktop(answers: Answers = {}) {
    const shell = fakeShell(answers);
    const commands = await load({ __TAMSU__: shell, open: vi.fn() });
    return { shell, commands };
  }

  it.each<[string, (c: Commands) => Promise<unknown>, Record<string, unknown>]>([
    [
      'set_proxy_setting',
      (c) => c.setProxySetting('manual', 'http://p:1'),
      { mode: 'manual', url: 'http://p:1' },
    ],
    ['runtime_started_at', (c) => c.runtimeStartedAt(), {}],
    ['rename_project', (c) => c.renameProject('7', 'Lab'), { id: '7', name: 'Lab' }],
    ['list_dir', (c) => c.listDir('sub', 'home', '/ignored'), { rel: 'sub', root: 'home' }],
    ['read_memory', (c) => c.readMemory('global'), { scope: 'global', directory: null }],
    [
      'kernel_execute',
      (c) => c.kernelExecute('1+1', null, 'n.ipynb', null),
      { code: '1+1', language: 'python', notebook: 'n.ipynb', root: null },
    ],
    [
      'query_artifacts_cmd',
      (c) => c.queryArtifacts({ search: 'x', scope: 'all' }),
      { query: { search: 'x', offset: 0, limit: 50, scope: 'all' } },
    ],
    [
      'set_gateway_config',
      (c) => c.setGatewayConfig(true, false, 'token'),
      { enabled: true, lan: false, mode: 'token', port: null },
    ],
    ['add_compute_machine', (c) => c.addComputeMachine('gpu1'), { host: 'gpu1', label: null }],
    ['setup_science_mcp', (c) => c.setupScienceMcp('pkg'), { package: 'pkg' }],
    [
      'record_provenance',
      (c) => c.recordProvenance({ path: 'a.py', tool: 'write' }),
      {
        path: 'a.py',
        tool: 'write',
        content: null,
        diff: null,
        log: null,
        sessionId: null,
        model: null,
        root: null,
      },
    ],
    [
      'record_run',
      (c) => c.recordRun({ command: 'ls', log: '', status: 'ok' }),
      {
        command: 'ls',
        log: '',
        startedAt: null,
        endedAt: null,
        status: 'ok',
        surface: null,
        sessionId: null,
        model: null,
      },
    ],
  ])('%s sends its argument keys in order', async (command, run, args) => {
    const { shell, commands } = await desktop();
    await run(commands).catch(() => undefined);
    const sent = shell.calls.find(([name]) => name === command);
    expect(sent?.[1]).toEqual(args);
    expect(Object.keys(sent![1])).toEqual(Object.keys(args));
  });

  it('a run recorded with outputs left without a version answers which and why', async () => {
    const reason = 'provenance open failed: Read-only file system';
    const { commands } = await desktop({
      record_run: () => ({ runId: 'run_1', unversioned: [{ path: 'out.csv', reason }] }),
    });
    await expect(commands.recordRun({ command: 'make', status: 'ok' })).resolves.toBe(
      `out.csv: ${reason}`,
    );
  });

  // The back end refuses null for these keys, and a text where it wants a number.
  it.each<[string, (c: Commands) => Promise<unknown>, Record<string, unknown>]>([
    ['set_proxy_setting', (c) => c.setProxySetting('none', null), { mode: 'none', url: '' }],
    ['set_mirror_setting', (c) => c.setMirrorSetting(null, null), { pypi: '', python: '' }],
    [
      'set_mirror_setting',
      (c) => c.setMirrorSetting('https://pypi.example', null),
      { pypi: 'https://pypi.example', python: '' },
    ],
    [
      'record_run',
      (c) => c.recordRun({ command: 'make', status: 'failed' }),
      {
        command: 'make',
        log: null,
        startedAt: null,
        endedAt: null,
        status: 'failed',
        surface: null,
        sessionId: null,
        model: null,
      },
    ],
    [
      'artifact_compare_cmd',
      (c) => c.artifactCompare('/w', 'a.csv', 3),
      { workspace: '/w', path: 'a.csv', version: 3 },
    ],
    [
      'artifact_snapshot_path_cmd',
      (c) => c.artifactSnapshotPath('/w', 'a.csv', 3),
      { workspace: '/w', path: 'a.csv', version: 3 },
    ],
  ])('%s sends values the back end accepts', async (command, run, args) => {
    const { shell, commands } = await desktop();
    await run(commands).catch(() => undefined);
    const sent = shell.calls.find(([name]) => name === command);
    expect(sent?.[1]).toEqual(args);
  });

  it.each([
    ['approve', 'approve'],
    ['full', 'full'],
    ['FULL', 'approve'],
    [null, 'approve'],
  ])('approval mode %s reads as %s', async (answered, expected) => {
    const { commands } = await desktop({ get_approval_mode: () => answered });
    await expect(commands.getApprovalMode()).resolves.toBe(expected);
  });

  it.each([
    [null, { kind: 'canceled' }],
    ['/home/ana/out.txt', { kind: 'saved', path: '/home/ana/out.txt' }],
  ])('save_text_file answering %s', async (answered, expected) => {
    const { commands } = await desktop({ save_text_file: () => answered });
    await expect(commands.saveTextFile('out.txt', 'x')).resolves.toEqual(expected);
  });

  it.each<[string, (c: Commands) => Promise<unknown>, unknown]>([
    ['workspace_path', (c) => c.workspacePath(), null],
    ['workspace_base', (c) => c.workspaceBase(), null],
    ['goal_state', (c) => c.goalState('s'), null],
    ['read_env_lockfile', (c) => c.readEnvLockfile('h'), null],
    ['read_run_log', (c) => c.readRunLog('h'), null],
    ['detect_chrome', (c) => c.detectChrome(), null],
    ['agent_browser_profiles', (c) => c.agentBrowserProfiles(), []],
    ['terminal_close', (c) => c.terminalClose('t'), undefined],
    ['log_debug', (c) => c.logDebug('x'), undefined],
  ])('a failing %s answers its fixed value', async (_name, run, expected) => {
    const { commands } = await desktop();
    await expect(run(commands)).resolves.toEqual(expected);
  });

  it.each<[string, (c: Commands) => Promise<unknown>]>([
    ['list_provenance', (c) => c.listProvenance('a')],
    ['query_runs_cmd', (c) => c.queryRuns({})],
  ])('a failing %s query reaches the caller, never as an empty answer', async (_name, run) => {
    const { shell, commands } = await desktop();
    shell.invoke.mockImplementationOnce(() => Promise.reject('runs index: database is locked'));
    await expect(run(commands)).rejects.toBe('runs index: database is locked');
  });

  it.each([
    ['a plain text', () => 'boom: disk full', 'boom: disk full'],
    ['an error object', () => Promise.reject(new Error('exploded')), 'exploded'],
  ])('a failure reaches the caller as text: %s', async (_name, failure, expected) => {
    const { shell, commands } = await desktop();
    shell.invoke.mockImplementationOnce(() =>
      Promise.resolve().then(() => {
        const thrown = failure();
        return typeof thrown === 'string' ? Promise.reject(thrown) : thrown;
      }),
    );
    await expect(commands.renameProject('1', 'x')).rejects.toBe(expected);
  });

  it('parses the large-file probe', async () => {
    const { commands } = await desktop({ probe_large_file: () => '{"size":12,"large":false}' });
    await expect(commands.probeLargeFile('a', null)).resolves.toEqual({ size: 12, large: false });
  });

  it('a large-file probe that is not JSON fails with a text', async () => {
    const { commands } = await desktop({ probe_large_file: () => 'size: 12' });
    await expect(commands.probeLargeFile('a', null)).rejects.toBeTypeOf('string');
  });

  it.each([
    ['answers', () => ({ claude: [] }), { claude: [] }],
    ['fails', () => Promise.reject('no accounts'), undefined],
  ])('agent usage carries the plan when plan_usage %s', async (_name, plan, expected) => {
    const { commands } = await desktop({ agent_usage: () => ({ agents: [] }), plan_usage: plan });
    await expect(commands.agentUsage(1, 2)).resolves.toEqual({ agents: [], plan: expected });
  });

  it('a refused provenance record answers why and goes to the debug log, with secrets masked', async () => {
    const { shell, commands } = await desktop({
      log_debug: () => null,
      record_provenance: () => Promise.reject('provider said sk-live1234567890abc is invalid'),
    });
    const reason = await commands.recordProvenance({ path: 'a.py', tool: 'write' });
    expect(reason).toContain('is invalid');
    expect(reason).not.toContain('sk-live');
    await vi.waitFor(() => expect(shell.calls.map(([name]) => name)).toContain('log_debug'));
    const logged = shell.calls.find(([name]) => name === 'log_debug')![1].message as string;
    expect(logged).toContain('provenance FAILED for a.py');
    expect(logged).not.toContain('sk-live');
  });

  it('resolve_artifact shares pending lookups and forgets failures', async () => {
    let fail = true;
    const { shell, commands } = await desktop({
      resolve_artifact: ({ path }) => (fail ? Promise.reject('gone') : `/w/${String(path)}`),
    });
    const first = commands.resolveArtifact('a.png');
    expect(commands.resolveArtifact('a.png')).toBe(first);
    await expect(first).rejects.toBe('gone');
    fail = false;
    await expect(commands.resolveArtifact('a.png')).resolves.toBe('/w/a.png');
    await expect(commands.resolveArtifact('a.png')).resolves.toBe('/w/a.png');
    expect(shell.calls.filter(([name]) => name === 'resolve_artifact')).toHaveLength(2);
    commands.clearResolvedArtifacts();
    await commands.resolveArtifact('a.png');
    expect(shell.calls.filter(([name]) => name === 'resolve_artifact')).toHaveLength(3);
  });

  it('locate_local_path keeps a found path and forgets an empty answer after 5 seconds', async () => {
    vi.useFakeTimers();
    const { shell, commands } = await desktop({
      locate_local_path: ({ path }) => (path === 'found.csv' ? '/w/found.csv' : null),
    });
    const count = () => shell.calls.filter(([name]) => name === 'locate_local_path').length;
    await commands.locateLocalPath('found.csv', '/w');
    await commands.locateLocalPath('missing.csv', '/w');
    await commands.locateLocalPath('missing.csv', '/other');
    expect(count()).toBe(3);
    await vi.advanceTimersByTimeAsync(4000);
    await commands.locateLocalPath('missing.csv', '/w');
    expect(count()).toBe(3);
    await vi.advanceTimersByTimeAsync(1500);
    await expect(commands.locateLocalPath('missing.csv', '/w')).resolves.toBeNull();
    await commands.locateLocalPath('found.csv', '/w');
    expect(count()).toBe(4);
  });

  it.each([
    ['https://example.org/a', true],
    ['HTTP://example.org', true],
    ['mailto:ana@example.org', false],
    ['file:///etc/passwd', false],
  ])('openExternal %s', async (url, sent) => {
    const { shell, commands } = await desktop({ open_url: () => Promise.reject('failed') });
    commands.openExternal(url);
    await Promise.resolve();
    expect(shell.calls).toEqual(sent ? [['open_url', { url }]] : []);
  });

  it('builds the JupyterLab address from the started server', async () => {
    const { shell, commands } = await desktop({
      jupyter_status: () => ({ installed: true }),
      start_jupyter: () => ({ url: 'http://127.0.0.1:8888', token: 'a b' }),
      open_url: () => null,
    });
    await expect(commands.openInJupyterLab(' /my dir/n#1.ipynb ')).resolves.toBe(true);
    expect(shell.calls.at(-1)).toEqual([
      'open_url',
      { url: 'http://127.0.0.1:8888/lab/tree/my%20dir/n%231.ipynb?token=a%20b' },
    ]);
  });

  it('hands event payloads to the subscriber until it unsubscribes', async () => {
    const { shell, commands } = await desktop();
    const seen: unknown[] = [];
    const unsubscribe = commands.onSetupProgress((payload) => seen.push(payload));
    shell.listeners.get('setup-progress')!({ task: 'chrome', line: '10%' });
    unsubscribe();
    expect(seen).toEqual([{ task: 'chrome', line: '10%' }]);
    expect(shell.listeners.size).toBe(0);
  });
});
