// The agent catalogue: skills, agents, slash commands, providers and the default model. The models
// are this product's own hosted ones; a default model that went away is replaced and announced.
import type { AgentServerClient } from '../agent/agentServerClient';
import type { Provider } from '../core/agentRecords';
import { modelTexts, replacementModel } from '../core/modelChoices';
import type { CatalogFields, StoreAccess } from './sessionFields';
import { isObject } from '../core/jsonShape';

export const HOSTED_PROVIDER = 'tamsu';
/** A default model the user chose this recently is not second-guessed by a catalogue load. */
export const RECENT_CHOICE_MS = 15000;
export const SKILL_RETRIES = 4;
export const SKILL_RETRY_MS = 400;

export type CatalogClient = Pick<
  AgentServerClient,
  | 'listSkills'
  | 'listAgents'
  | 'getDefaultModel'
  | 'setDefaultModel'
  | 'listCommands'
  | 'listProviders'
>;

export interface CatalogDeps extends StoreAccess {
  client: () => CatalogClient | null;
  getAgentModels: () => Promise<unknown>;
  getAgentVariants: () => Promise<unknown>;
  /** Sets the default model the way the user's own choice does (restarting the runtime). */
  setDefaultModel: (model: string) => Promise<void>;
  lastModelChoice: () => { model: string; at: number } | null;
  saveModels: (models: Record<string, string>) => void;
  showSuccess: (text: string) => void;
  replacedText: (old: string, model: string) => string;
  sleep: (ms: number) => Promise<void>;
  now: () => number;
}

export function initialCatalogFields(): CatalogFields {
  return {
    providers: [],
    agentModels: {},
    agentVariants: {},
    skills: [],
    agents: [],
    catalogAgents: [],
    commands: [],
  };
}

function textMap(value: unknown): Record<string, string> {
  if (!isObject(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter(
      (entry): entry is [string, string] => typeof entry[1] === 'string',
    ),
  );
}

export function createCatalog(deps: CatalogDeps) {
  const { get, set } = deps;
  let loading: Promise<void> | null = null;

  const changing = () => get().switching || get().modelSwitching;

  async function refreshAgentModels(): Promise<void> {
    const [models, variants] = await Promise.all([
      deps.getAgentModels().catch(() => undefined),
      deps.getAgentVariants().catch(() => undefined),
    ]);
    if (models !== undefined) set({ agentModels: textMap(models) });
    if (variants !== undefined) set({ agentVariants: textMap(variants) });
  }

  function dropUnofferedModels(providers: Provider[]): void {
    const offered = new Set(modelTexts(providers));
    if (offered.size === 0) return;
    const current = get().sessionModels;
    const kept = Object.fromEntries(Object.entries(current).filter(([, m]) => offered.has(m)));
    if (Object.keys(kept).length === Object.keys(current).length) return;
    set({ sessionModels: kept });
    deps.saveModels(kept);
  }

  async function replaceLostDefault(providers: Provider[]): Promise<void> {
    const current = get().defaultModel;
    const choice = deps.lastModelChoice();
    if (changing() || !current) return;
    if (choice && choice.model === current && deps.now() - choice.at < RECENT_CHOICE_MS) return;
    if (modelTexts(providers).includes(current)) return;
    const replacement = replacementModel(current, providers);
    if (!replacement) return;
    try {
      await deps.setDefaultModel(replacement);
      deps.showSuccess(deps.replacedText(current, replacement));
    } catch {
      // The old default stays; the next load tries again.
    }
  }

  async function load(client: CatalogClient): Promise<void> {
    await refreshAgentModels();
    const [skills, agents, defaultModel, commands, providers] = await Promise.all([
      client.listSkills().catch((): unknown[] => []),
      client.listAgents().catch((): unknown[] => get().agents),
      client.getDefaultModel().catch(() => get().defaultModel),
      client.listCommands().catch(() => []),
      client.listProviders().catch(() => get().providers),
    ]);
    const hosted = providers.filter((provider) => provider.id === HOSTED_PROVIDER);
    set({ skills, agents, catalogAgents: agents, commands, providers: hosted });
    if (!changing()) set({ defaultModel });
    dropUnofferedModels(hosted);
    await replaceLostDefault(hosted);
    for (let attempt = 0; attempt < SKILL_RETRIES && get().skills.length === 0; attempt++) {
      await deps.sleep(SKILL_RETRY_MS);
      if (deps.client() !== client) return;
      const again = await client.listSkills().catch((): unknown[] => []);
      if (again.length) set({ skills: again });
    }
  }

  /** Callers that need the catalogue share the load in progress. */
  function loadCatalog(): Promise<void> {
    const client = deps.client();
    if (!client) return Promise.resolve();
    if (loading) return loading;
    loading = load(client).finally(() => {
      loading = null;
    });
    return loading;
  }

  return { ops: { loadCatalog, refreshAgentModels }, loading: () => loading };
}
