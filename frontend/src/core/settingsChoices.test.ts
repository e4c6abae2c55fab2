import { describe, expect, it, vi } from 'vitest';
import type { Provider } from './agentRecords';
import { runConfigChange, type ConfigChangeDeps } from './configChange';
import {
  inStoredOrder,
  modelEntries,
  modelOffers,
  movedOrder,
  readModelAppearance,
  readModelKeys,
  tierColor,
  variantLabel,
  variantsToClear,
  withRecent,
} from './modelChoices';
import { settingsSection } from './settingsSections';

const model = (id: string, variants: string[] = []) => ({
  id,
  name: id,
  variants,
  contextLimit: 0,
});
const providers: Provider[] = [
  {
    id: 'tamsu',
    name: 'Tamsu',
    models: [model('small', ['low', 'high']), model('large', ['xhigh'])],
  },
  { id: 'other', name: 'Other', models: [model('plain')] },
];
const entries = modelEntries(providers);

describe('the settings page', () => {
  it.each([
    [undefined, 'general'],
    ['nonsense', 'general'],
    ['models', 'models'],
    ['runtime', 'runtime'],
  ])('shows the section of %s as %s', (key, shown) => {
    expect(settingsSection(key).key).toBe(shown);
  });
});

describe('the model palette', () => {
  it('moves a model by swapping it with its neighbour, and does nothing at the ends', () => {
    const shown = ['a', 'b', 'c'];
    expect(movedOrder(shown, 'a', -1)).toBeNull();
    expect(movedOrder(shown, 'c', 1)).toBeNull();
    expect(movedOrder(shown, 'b', -1)).toEqual(['b', 'a', 'c']);
  });

  it('lists stored keys first and keeps the rest in their order', () => {
    const keys = inStoredOrder(entries, ['other/plain', 'gone/x', 'tamsu/large']).map(
      (entry) => entry.key,
    );
    expect(keys).toEqual(['other/plain', 'tamsu/large', 'tamsu/small']);
  });

  it.each([
    [
      '{"order":["a","","a",3,"b"],"colors":{"a":"#12abEF","b":"red","c":"#1234567"}}',
      { order: ['a', 'b'], colors: { a: '#12abEF' } },
    ],
    ['not json', { order: [], colors: {} }],
    ['[1]', { order: [], colors: {} }],
  ])('reads the stored appearance %s', (stored, appearance) => {
    expect(readModelAppearance(stored)).toEqual(appearance);
  });

  it('keeps eight recent models, newest first, each once', () => {
    const recent = readModelKeys('["a","b","a","","c","d","e","f","g","h"]');
    expect(recent).toEqual(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h']);
    expect(withRecent(recent, 'g')).toEqual(['g', 'a', 'b', 'c', 'd', 'e', 'f', 'h']);
    expect(withRecent(recent, 'z')).toHaveLength(8);
  });

  it.each([
    ['Flash', '#80f0a8'],
    ['small', '#4dec85'],
    ['MEDIUM', '#1fb958'],
    ['max', '#1fc1e0'],
    ['other', '#1fc1e0'],
  ])('colours the tier of %s', (name, color) => {
    expect(tierColor(name)).toBe(color);
  });
});

describe('the effort of each agent', () => {
  it('drops an effort that a new model does not offer, or whose list is unknown', () => {
    expect(modelOffers('tamsu/small', 'high', entries)).toBe(true);
    expect(modelOffers('tamsu/large', 'high', entries)).toBe(false);
    expect(modelOffers('gone/model', 'high', entries)).toBe(false);
  });

  it('clears stored efforts the effective model lacks, leaving unknown models alone', () => {
    const stale = variantsToClear(
      { build: 'high', plan: 'high', title: 'xhigh', summary: 'low', explore: '' },
      { plan: 'tamsu/large', summary: 'gone/model' },
      'tamsu/small',
      entries,
    );
    expect(stale.sort()).toEqual(['plan', 'title']);
  });

  it.each([
    ['low', 'Low'],
    ['xhigh', 'X-High'],
  ])('labels %s as %s', (variant, label) => {
    expect(variantLabel(variant)).toBe(label);
  });
});

describe('the change of agent configuration', () => {
  function deps(defaultModel: string | null, reloaded: Provider[]) {
    const calls: string[] = [];
    const value: ConfigChangeDeps = {
      setBusy: (busy) => calls.push(`busy ${busy}`),
      reloadProviders: () => Promise.resolve(reloaded),
      loadCatalog: () => Promise.resolve(),
      defaultModel: () => defaultModel,
      setDefaultModel: vi.fn(() => Promise.resolve()),
      replaced: (old, next) => calls.push(`replaced ${old} → ${next}`),
      failed: (prefix, error) => calls.push(`failed ${prefix}: ${String(error)}`),
    };
    return { value, calls };
  }

  it.each([
    ['the same provider', 'tamsu/gone', 'tamsu/small'],
    ['any provider', 'vanished/gone', 'tamsu/small'],
  ])('replaces a default model that went away with one of %s', async (_, old, next) => {
    const { value, calls } = deps(old, providers);
    await runConfigChange(value, () => Promise.resolve());
    expect(value.setDefaultModel).toHaveBeenCalledWith(next);
    expect(calls).toEqual(['busy true', `replaced ${old} → ${next}`, 'busy false']);
  });

  it('keeps a default that is still offered, and one when nothing is offered', async () => {
    const cases: [string, Provider[]][] = [
      ['other/plain', providers],
      ['tamsu/gone', []],
    ];
    for (const [current, offered] of cases) {
      const { value } = deps(current, offered);
      await runConfigChange(value, () => Promise.resolve());
      expect(value.setDefaultModel).not.toHaveBeenCalled();
    }
  });

  it('reports a failed action with its prefix and clears the busy flag', async () => {
    const { value, calls } = deps('tamsu/small', providers);
    await runConfigChange(value, () => Promise.reject(new Error('no disk')));
    expect(calls).toEqual(['busy true', 'failed action: Error: no disk', 'busy false']);
  });
});
