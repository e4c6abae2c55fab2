// What the settings do after every change of the agent's configuration: reload what the agent
// offers, and move the default model off one that went away.
import type { Provider } from './agentRecords';
import { replacementModel } from './modelChoices';

export interface ConfigChangeDeps {
  setBusy: (busy: boolean) => void;
  reloadProviders: () => Promise<Provider[]>;
  loadCatalog: () => Promise<void>;
  defaultModel: () => string | null;
  setDefaultModel: (model: string) => Promise<void>;
  /** A toast of success; `replaced` gets the old and the new key. */
  replaced: (old: string, model: string) => void;
  /** An error toast made of a fixed prefix and the failure's text. */
  failed: (prefix: 'action' | 'model', error: unknown) => void;
}

export async function runConfigChange(
  deps: ConfigChangeDeps,
  action: () => Promise<void>,
): Promise<void> {
  deps.setBusy(true);
  try {
    await action();
    const providers = await deps.reloadProviders();
    await deps.loadCatalog();
    const current = deps.defaultModel();
    const offered = providers.flatMap((provider) =>
      provider.models.map((model) => `${provider.id}/${model.id}`),
    );
    if (!current || offered.length === 0 || offered.includes(current)) return;
    const replacement = replacementModel(current, providers);
    if (!replacement) return;
    try {
      await deps.setDefaultModel(replacement);
      deps.replaced(current, replacement);
    } catch (error) {
      deps.failed('model', error);
    }
  } catch (error) {
    deps.failed('action', error);
  } finally {
    deps.setBusy(false);
  }
}
