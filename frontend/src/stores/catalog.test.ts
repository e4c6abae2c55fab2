import { describe, expect, it, vi } from 'vitest';
import type { Provider } from '../core/agentRecords';
import { replacementModel } from '../core/modelChoices';
import { createCatalog, initialCatalogFields, type CatalogClient } from './catalog';
import { initialConversationFields } from './conversations';
import type { SessionView } from './sessionFields';

const model = (id: string) => ({ id, name: id, variants: [], contextLimit: 0 });
const hosted: Provider = { id: 'tamsu', name: 'Tamsu', models: [model('fast'), model('deep')] };
const other: Provider = { id: 'elsewhere', name: 'Elsewhere', models: [model('m')] };

function setup(client: Partial<CatalogClient> = {}, fields: Partial<SessionView> = {}) {
  let state: SessionView = {
    ...initialConversationFields(),
    ...initialCatalogFields(),
    status: 'ready',
    workspace: '/w',
    webWorkspace: null,
    switching: false,
    modelSwitching: false,
    runtimeStartedAt: 0,
    defaultModel: null,
    error: null,
    ...fields,
  };
  const fake: CatalogClient = {
    listSkills: vi.fn(() => Promise.resolve([{ name: 'plots' }])),
    listAgents: vi.fn(() => Promise.resolve([{ name: 'build' }, { name: 'plan' }])),
    getDefaultModel: vi.fn(() => Promise.resolve('tamsu/fast')),
    setDefaultModel: vi.fn(() => Promise.resolve()),
    listCommands: vi.fn(() => Promise.resolve([])),
    listProviders: vi.fn(() => Promise.resolve([hosted, other])),
    ...client,
  };
  const setDefaultModel = vi.fn((chosen: string) => {
    state = { ...state, defaultModel: chosen };
    return Promise.resolve();
  });
  const showSuccess = vi.fn();
  const saveModels = vi.fn();
  const catalog = createCatalog({
    get: () => state,
    set: (changed) => {
      state = { ...state, ...changed };
    },
    client: () => fake,
    getAgentModels: () => Promise.resolve({ build: 'tamsu/deep', broken: 3 }),
    getAgentVariants: () => Promise.reject(new Error('unreadable')),
    setDefaultModel,
    lastModelChoice: () => null,
    saveModels,
    showSuccess,
    replacedText: (old, chosen) => `${old} → ${chosen}`,
    sleep: () => Promise.resolve(),
    now: () => 0,
  });
  return { catalog, fake, setDefaultModel, showSuccess, saveModels, state: () => state };
}

describe('the catalogue', () => {
  it('keeps only the hosted models, the agents and skills, and the agent configuration', async () => {
    const { catalog, state } = setup();
    await catalog.ops.loadCatalog();
    expect(state()).toMatchObject({
      providers: [hosted],
      defaultModel: 'tamsu/fast',
      skills: [{ name: 'plots' }],
      agentModels: { build: 'tamsu/deep' },
      agentVariants: {},
    });
    expect(state().agents).toHaveLength(2);
  });

  it('drops pinned models the hosted provider no longer offers', async () => {
    const { catalog, saveModels, state } = setup(
      {},
      { sessionModels: { s1: 'tamsu/deep', s2: 'tamsu/retired' } },
    );
    await catalog.ops.loadCatalog();
    expect(state().sessionModels).toEqual({ s1: 'tamsu/deep' });
    expect(saveModels).toHaveBeenCalledWith({ s1: 'tamsu/deep' });
  });

  it('replaces a default model that went away, and says so once', async () => {
    let serverDefault = 'tamsu/retired';
    const { catalog, setDefaultModel, showSuccess } = setup({
      getDefaultModel: () => Promise.resolve(serverDefault),
    });
    setDefaultModel.mockImplementation((chosen: string) => {
      serverDefault = chosen;
      return Promise.resolve();
    });
    await catalog.ops.loadCatalog();
    expect(setDefaultModel).toHaveBeenCalledWith('tamsu/fast');
    expect(showSuccess).toHaveBeenCalledWith('tamsu/retired → tamsu/fast');
    await catalog.ops.loadCatalog();
    expect(showSuccess).toHaveBeenCalledTimes(1);
  });

  it('leaves the default alone while the workspace changes', async () => {
    const { catalog, setDefaultModel, state } = setup(
      { getDefaultModel: () => Promise.resolve('tamsu/retired') },
      { switching: true, defaultModel: 'tamsu/deep' },
    );
    await catalog.ops.loadCatalog();
    expect(setDefaultModel).not.toHaveBeenCalled();
    expect(state().defaultModel).toBe('tamsu/deep');
  });

  it('keeps what it had when a list fails, and asks again for skills still missing', async () => {
    const listSkills = vi
      .fn<() => Promise<unknown[]>>()
      .mockResolvedValueOnce([])
      .mockResolvedValueOnce([])
      .mockResolvedValue([{ name: 'late' }]);
    const { catalog, state } = setup(
      { listSkills, listProviders: () => Promise.reject(new Error('down')) },
      { providers: [hosted] },
    );
    await catalog.ops.loadCatalog();
    expect(listSkills).toHaveBeenCalledTimes(3);
    expect(state()).toMatchObject({ skills: [{ name: 'late' }], providers: [hosted] });
  });

  it('shares one load among its callers', async () => {
    const { catalog, fake } = setup();
    await Promise.all([catalog.ops.loadCatalog(), catalog.ops.loadCatalog()]);
    expect(fake.listProviders).toHaveBeenCalledTimes(1);
  });

  it.each<[string, string | undefined]>([
    ['tamsu/gone', 'tamsu/fast'],
    ['elsewhere/gone', 'elsewhere/m'],
    ['unknown/gone', 'tamsu/fast'],
  ])('replaces %s with %s', (lost, replacement) => {
    expect(replacementModel(lost, [hosted, other])).toBe(replacement);
  });
});
