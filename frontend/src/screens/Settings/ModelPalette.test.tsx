import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Provider } from '../../core/agentRecords';
import { withPublicAvailability } from '../../core/modelChoices';
import { setupI18n } from '../../testing/i18n';
import { TooltipProvider } from '../../ui/Tooltip/Tooltip';
import { ModelPalette } from './ModelPalette';

const model = (id: string) => ({ id, name: id, variants: [], contextLimit: 0 });
const builtIn: Provider = {
  id: 'opencode',
  name: 'OpenCode',
  models: [model('old-free'), model('new-free')],
};
const hosted: Provider = { id: 'tamsu', name: 'Tamsu', models: [model('large')] };

beforeAll(() => setupI18n('en'));
afterEach(cleanup);

const warningOf = (providers: Provider[], defaultModel: string | null) => {
  const { container } = render(
    <TooltipProvider>
      <ModelPalette
        providers={providers}
        defaultModel={defaultModel}
        choosing={null}
        onChoose={() => undefined}
      />
    </TooltipProvider>,
  );
  return container.querySelector('.model-palette__warning')?.textContent ?? null;
};

describe('the model palette', () => {
  it.each<[string, string[], string | null, string | null]>([
    [
      'a default the public list dropped',
      ['new-free'],
      'opencode/old-free',
      'Retired by its provider: opencode/old-free is no longer served and every turn will fail. Pick another model below.',
    ],
    ['a default the public list still names', ['old-free', 'new-free'], 'opencode/old-free', null],
    // An empty or foreign list knows nothing of the built-in models: all stay served.
    ['an empty public list', [], 'opencode/old-free', null],
    ['a public list of other models', ['elsewhere'], 'opencode/old-free', null],
    [
      'a default no provider has',
      ['new-free'],
      'gone/model',
      'Configured model unavailable: gone/model',
    ],
    ['no default', ['new-free'], null, 'Not set — pick a default model'],
  ])('warns about %s', (_, publicIds, defaultModel, warning) => {
    expect(warningOf(withPublicAvailability([builtIn, hosted], publicIds), defaultModel)).toBe(
      warning,
    );
  });

  it('offers only the models still served', () => {
    warningOf(withPublicAvailability([builtIn, hosted], ['new-free']), 'tamsu/large');
    const names = [...document.querySelectorAll('.model-palette__name')].map(
      (name) => name.textContent,
    );
    expect(names).toEqual(['new-free', 'large']);
    expect(screen.queryByText('old-free')).toBeNull();
  });
});
