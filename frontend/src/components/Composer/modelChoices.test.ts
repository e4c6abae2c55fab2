import { describe, expect, it } from 'vitest';
import type { Provider } from '../../core/agentRecords';
import { readModelAppearance } from '../../core/modelChoices';
import { currentModel, hostedTier, inkOn, offeredModels } from './modelChoices';

const model = (id: string, name = id) => ({ id, name, variants: [], contextLimit: 0 });
const providers: Provider[] = [
  { id: 'tamsu', name: 'Tamsu', models: [model('m-large', 'Large'), model('m-flash', 'Flash')] },
  { id: 'openai', name: 'OpenAI', models: [model('gpt', 'GPT'), model('alpha', 'Alpha')] },
];

describe('the models the picker offers', () => {
  it('orders by name outside the desktop, without tiers or colours', () => {
    const offered = offeredModels(providers, false, { order: [], colors: {} });
    expect(offered.map((option) => option.name)).toEqual(['Alpha', 'Flash', 'GPT', 'Large']);
    expect(offered.every((option) => option.tier === undefined && !option.color)).toBe(true);
  });

  it('follows the stored order on the desktop; models it does not name keep their order after it', () => {
    const offered = offeredModels(providers, true, {
      order: ['openai/alpha', 'tamsu/m-flash', 'gone/model'],
      colors: { 'openai/gpt': '#117833' },
    });
    expect(offered.map((option) => option.key)).toEqual([
      'openai/alpha',
      'tamsu/m-flash',
      'tamsu/m-large',
      'openai/gpt',
    ]);
    expect(offered.map((option) => [option.tier, option.color, option.chosen])).toEqual([
      [undefined, undefined, undefined],
      ['xsmall', '#80f0a8', undefined],
      ['large', '#1fc1a6', undefined],
      [undefined, '#117833', true],
    ]);
  });

  it.each([
    ['flash', 'xsmall'],
    ['XSmall', 'xsmall'],
    ['small', 'small'],
    ['Medium', 'medium'],
    ['large', 'large'],
    ['Max', 'xlarge'],
    ['xlarge', 'xlarge'],
    ['turbo', 'other'],
  ])('names the hosted model %s tier %s', (name, tier) => {
    expect(hostedTier(name)).toBe(tier);
  });

  it('takes the pinned model when it is offered, else the default', () => {
    const offered = offeredModels(providers, false, { order: [], colors: {} });
    expect(currentModel(offered, 'openai/gpt', 'tamsu/m-flash')?.key).toBe('openai/gpt');
    expect(currentModel(offered, 'gone/model', 'tamsu/m-flash')?.key).toBe('tamsu/m-flash');
    expect(currentModel(offered, undefined, null)).toBeUndefined();
  });

  it.each([
    ['#117833', 'white'],
    ['#80f0a8', 'dark'],
    ['#e0341e', 'white'],
    ['#e89a1a', 'dark'],
  ])('writes on %s in %s', (color, ink) => {
    expect(inkOn(color)).toBe(ink);
  });
});

describe('the stored model appearance', () => {
  it.each([
    [
      '{"order":["a/b","","a/b",3,"c/d"],"colors":{"a/b":"#A0b1C2","c/d":"red","e/f":"#12345"}}',
      { order: ['a/b', 'c/d'], colors: { 'a/b': '#A0b1C2' } },
    ],
    ['not json', { order: [], colors: {} }],
    ['[1,2]', { order: [], colors: {} }],
    [null, { order: [], colors: {} }],
  ])('reads %s', (stored, expected) => {
    expect(readModelAppearance(stored)).toEqual(expected);
  });
});
