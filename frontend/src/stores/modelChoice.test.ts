import { describe, expect, it } from 'vitest';
import { initialCatalogFields } from './catalog';
import { initialConversationFields } from './conversations';
import { resolveModelChoice, type ModelChoice } from './modelChoice';
import type { SessionView } from './sessionFields';

describe('the agent and model of a turn', () => {
  const base: SessionView = {
    ...initialConversationFields(),
    ...initialCatalogFields(),
    status: 'ready',
    workspace: '/w',
    webWorkspace: null,
    switching: false,
    modelSwitching: false,
    runtimeStartedAt: 0,
    defaultModel: 'tamsu/fast',
    error: null,
    agents: [{ name: 'build' }, { name: 'plan' }, { name: 'chat' }],
    providers: [
      {
        id: 'tamsu',
        name: 'Tamsu',
        models: [
          { id: 'fast', name: 'Fast', variants: ['high'], contextLimit: 0 },
          { id: 'deep', name: 'Deep', variants: [], contextLimit: 0 },
        ],
      },
    ],
  };

  it.each<[string, Partial<SessionView>, string | null, ModelChoice]>([
    ['the default model', {}, '/w', { model: 'tamsu/fast' }],
    [
      'a chat folder asks the chat agent',
      {},
      '/b/.tamsu-chats',
      { agent: 'chat', model: 'tamsu/fast' },
    ],
    ['plan mode', { sessionAgents: { k: 'plan' } }, '/w', { agent: 'plan', model: 'tamsu/fast' }],
    ['an agent with its own model gets none', { agentModels: { build: 'tamsu/deep' } }, '/w', {}],
    [
      'a pinned model wins over the agent model',
      { agentModels: { build: 'tamsu/deep' }, sessionModels: { k: 'tamsu/fast' } },
      '/w',
      { model: 'tamsu/fast' },
    ],
    [
      'a pinned model no longer offered is ignored',
      { sessionModels: { k: 'tamsu/old' } },
      '/w',
      { model: 'tamsu/fast' },
    ],
    [
      'the default variant when the model has it',
      { reasoningVariant: 'high' },
      '/w',
      { model: 'tamsu/fast', variant: 'high' },
    ],
    [
      'an empty own variant overrides the default',
      { reasoningVariant: 'high', sessionVariants: { k: '' } },
      '/w',
      { model: 'tamsu/fast' },
    ],
    [
      'a variant the model lacks is not sent',
      { sessionModels: { k: 'tamsu/deep' }, reasoningVariant: 'high' },
      '/w',
      { model: 'tamsu/deep' },
    ],
  ])('%s', (_name, fields, folder, expected) => {
    expect(resolveModelChoice({ ...base, ...fields }, 'k', folder)).toEqual(expected);
  });
});
