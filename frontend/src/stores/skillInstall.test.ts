import { describe, expect, it, vi } from 'vitest';
import { initialCatalogFields } from './catalog';
import { initialConversationFields } from './conversations';
import type { TurnClient } from './conversationTypes';
import type { SessionView } from './sessionFields';
import {
  createSkillInstall,
  NO_INSTALL_FOLDER,
  NOT_CONNECTED_FOR_SKILLS,
  skillFileName,
  type SkillInstallDeps,
} from './skillInstall';

describe('a skill file', () => {
  it.each<[string, string, string | null]>([
    ['front matter with a name', '---\nname: plot-style\ndescription: x\n---\nBody', 'plot-style'],
    ['byte-order mark and blanks first', '\uFEFF\n  ---\nname: "quoted"\n---\n', 'quoted'],
    ['Windows line ends', '---\r\ndescription: y\r\nname: crlf\r\n---\r\n', 'crlf'],
    ['a name without a value', '---\nname:\n---\n', null],
    ['a name after the front matter', '---\ndescription: y\n---\nname: late\n', null],
    ['front matter that never closes', '---\nname: open\n', null],
    ['a link', 'https://example.org/skills/plot/SKILL.md', null],
  ])('%s', (_name, text, expected) => {
    expect(skillFileName(text)).toBe(expected);
  });
});

function setup(desktop = true, fields: Partial<SessionView> = {}) {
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
  const client = { createSession: vi.fn(() => Promise.resolve('s-skill')) };
  const deps: SkillInstallDeps = {
    get: () => state,
    set: (changed) => {
      state = { ...state, ...changed };
    },
    desktop,
    client: () => client as unknown as TurnClient,
    backend: {
      installSkillMarkdown: vi.fn(() => Promise.resolve('plot-style')),
      workspaceSkillNames: vi.fn(() => Promise.resolve(['old-skill'])),
      adoptWorkspaceSkills: vi.fn(() => Promise.resolve([])),
    },
    connectRetry: vi.fn(() => Promise.resolve(true)),
    loadCatalog: vi.fn(() => Promise.resolve()),
    reloadRuntimeConfig: vi.fn((change: () => Promise<void>) => change()),
    switchWorkspace: vi.fn(() => Promise.resolve()),
    aimDraft: vi.fn(),
    refreshSessions: vi.fn(() => Promise.resolve()),
    openInNewScreen: vi.fn(),
    sendEchoed: vi.fn(() => Promise.resolve('s-skill')),
    showSuccess: vi.fn(),
    showError: vi.fn(),
    log: vi.fn(),
    errorText: (error) => (error instanceof Error ? error.message : String(error)),
    now: () => new Date(2025, 2, 7, 9, 5),
    texts: {
      sessionTitle: 'Install a skill',
      echo: (input) => `Please help me install this skill:\n\n${input}`,
      agentPrompt: (input) => `PROMPT ${input}`,
      installed: (name) => `Installed “${name}” — available in every workspace.`,
      adoptionFailed: (detail) => `Not moved: ${detail}`,
    },
  };
  const install = createSkillInstall(deps);
  return {
    install,
    deps,
    client,
    state: () => state,
  };
}

describe('installing a skill', () => {
  it('installs a pasted skill file at once', async () => {
    const { install, deps } = setup();
    const text = '---\nname: plot-style\n---\nUse Helvetica.';
    await expect(install.installSkill(text)).resolves.toEqual({
      kind: 'installed',
      name: 'plot-style',
    });
    expect(deps.backend.installSkillMarkdown).toHaveBeenCalledWith(text);
    expect(deps.loadCatalog).toHaveBeenCalled();
    expect(deps.showSuccess).toHaveBeenCalledWith(
      'Installed “plot-style” — available in every workspace.',
    );
    expect(deps.sendEchoed).not.toHaveBeenCalled();
  });

  it('asks the agent in a fresh folder for anything else, and adopts what it wrote', async () => {
    const { install, deps, client } = setup();
    await expect(install.installSkill('  https://example.org/plot  ')).resolves.toEqual({
      kind: 'session',
      id: 's-skill',
    });
    expect(deps.switchWorkspace).toHaveBeenCalledWith({ dated: '2025-03-07-0905', key: 'draft' });
    expect(deps.aimDraft).toHaveBeenCalledWith('draft', null);
    expect(client.createSession).toHaveBeenCalledWith('Install a skill');
    expect(deps.openInNewScreen).toHaveBeenCalledWith('s-skill');
    expect(deps.sendEchoed).toHaveBeenCalledWith(
      'Please help me install this skill:\n\nhttps://example.org/plot',
      'PROMPT https://example.org/plot',
      's-skill',
    );
    // Another session's turn, and a turn that wrote nothing yet, adopt nothing.
    await install.adoptAfterTurn('s-other');
    expect(deps.backend.adoptWorkspaceSkills).not.toHaveBeenCalled();
    await install.adoptAfterTurn('s-skill');
    expect(deps.showSuccess).not.toHaveBeenCalled();
    vi.mocked(deps.backend.adoptWorkspaceSkills).mockResolvedValue(['plot', 'fonts']);
    await install.adoptAfterTurn('s-skill');
    expect(deps.backend.adoptWorkspaceSkills).toHaveBeenLastCalledWith(['old-skill']);
    expect(deps.showSuccess).toHaveBeenCalledWith(
      'Installed “plot, fonts” — available in every workspace.',
    );
    await install.adoptAfterTurn('s-skill');
    expect(deps.backend.adoptWorkspaceSkills).toHaveBeenCalledTimes(2);
  });

  it('reports a failed adoption', async () => {
    const { install, deps } = setup();
    await install.installSkill('a skill that plots in our lab style');
    vi.mocked(deps.backend.adoptWorkspaceSkills).mockRejectedValue(new Error('disk full'));
    await install.adoptAfterTurn('s-skill');
    expect(deps.log).toHaveBeenCalledWith('skill adoption failed: disk full');
    expect(deps.showError).toHaveBeenCalledWith('Not moved: disk full');
  });

  it.each<[string, boolean, Partial<SessionView>, boolean, string]>([
    ['without a connection', true, {}, false, NOT_CONNECTED_FOR_SKILLS],
    ['when the runtime did not come back', true, { status: 'error' }, true, NO_INSTALL_FOLDER],
  ])('fails %s', async (_name, desktop, fields, connected, error) => {
    const { install, deps, state } = setup(desktop, fields);
    if (!connected) deps.client = () => null;
    await expect(install.installSkill('describe a skill')).resolves.toBeNull();
    expect(state().error).toBe(error);
    expect(deps.sendEchoed).not.toHaveBeenCalled();
  });

  it('in a browser hands even a skill file to the agent', async () => {
    const { install, deps } = setup(false);
    await install.installSkill('---\nname: plot-style\n---\n');
    expect(deps.backend.installSkillMarkdown).not.toHaveBeenCalled();
    expect(deps.switchWorkspace).not.toHaveBeenCalled();
    expect(deps.sendEchoed).toHaveBeenCalled();
    await install.adoptAfterTurn('s-skill');
    expect(deps.backend.adoptWorkspaceSkills).not.toHaveBeenCalled();
  });
});
