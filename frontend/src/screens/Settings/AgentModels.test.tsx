import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Provider } from '../../core/agentRecords';
import { setupI18n } from '../../testing/i18n';
import { useSessionStore } from '../../stores/session';
import { AgentModels } from './AgentModels';

const commands = vi.hoisted(() => ({
  getAgentModels: vi.fn(),
  getAgentVariants: vi.fn(),
  setAgentModel: vi.fn(),
  setAgentVariant: vi.fn(),
}));
vi.mock('../../bridge/commands', async (original) => ({
  ...(await original<object>()),
  ...commands,
}));

const model = (id: string, variants: string[]) => ({ id, name: id, variants, contextLimit: 0 });
const providers: Provider[] = [
  {
    id: 'tamsu',
    name: 'Tamsu',
    models: [model('small', ['low', 'high']), model('large', ['xhigh'])],
  },
];
const reload = vi.fn((change: () => Promise<void>) => change());

beforeAll(() => setupI18n('en'));
beforeEach(() => {
  for (const mock of Object.values(commands)) mock.mockReset().mockResolvedValue(undefined);
  reload.mockClear();
  useSessionStore.setState({
    agents: [{ name: 'build', description: 'Builds things' }],
    defaultModel: 'tamsu/small',
    reloadRuntimeConfig: reload,
  });
});
afterEach(cleanup);

async function show(models: Record<string, string>, variants: Record<string, string>) {
  commands.getAgentModels.mockResolvedValue(models);
  commands.getAgentVariants.mockResolvedValue(variants);
  render(<AgentModels providers={providers} />);
  await act(() => Promise.resolve());
}

describe('the model and effort of each agent', () => {
  it("clears an effort the agent's new model does not offer", async () => {
    await show({}, { build: 'high' });
    expect(commands.setAgentVariant).not.toHaveBeenCalled();
    const effort = screen.getByRole<HTMLSelectElement>('combobox', {
      name: 'Reasoning effort for build',
    });
    expect(effort.value).toBe('high');
    fireEvent.change(screen.getByRole('combobox', { name: 'Model for build' }), {
      target: { value: 'tamsu/large' },
    });
    await act(() => Promise.resolve());
    expect(reload).toHaveBeenCalledTimes(1);
    expect(commands.setAgentModel).toHaveBeenCalledWith('build', 'tamsu/large');
    expect(commands.setAgentVariant).toHaveBeenCalledWith('build', '');
    expect(
      [...screen.getByRole('combobox', { name: 'Reasoning effort for build' }).children].map(
        (option) => option.textContent,
      ),
    ).toEqual(['Default effort', 'X-High']);
  });

  it('keeps an effort the new model offers, and lists the workbench agents', async () => {
    await show({ build: 'tamsu/large' }, { build: 'low' });
    // Stored for a model that does not offer it: cleared once on reading.
    expect(commands.setAgentVariant).toHaveBeenCalledWith('build', '');
    commands.setAgentVariant.mockClear();
    fireEvent.change(screen.getByRole('combobox', { name: 'Model for build' }), {
      target: { value: '' },
    });
    await act(() => Promise.resolve());
    expect(commands.setAgentModel).toHaveBeenCalledWith('build', '');
    // The default model offers "low", but the effort was cleared: none is chosen.
    expect(commands.setAgentVariant).not.toHaveBeenCalled();
    expect(
      screen.getByRole<HTMLSelectElement>('combobox', { name: 'Reasoning effort for build' }).value,
    ).toBe('');
    expect(screen.getByText('Names a session from its first message.')).toBeDefined();
    expect(screen.getByRole('combobox', { name: 'Model for compaction' })).toBeDefined();
  });
});
