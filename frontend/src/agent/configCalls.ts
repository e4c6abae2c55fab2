// The agent server's global configuration: the default model and the providers.
import {
  asList,
  asObject,
  asText,
  nonEmptyText,
  objectOrEmpty,
  type JsonObject,
} from '../core/jsonShape';
import type { AgentServerHttp } from './agentServerHttp';
import { providerRecord, type Provider } from '../core/agentRecords';

export interface ProviderCatalog {
  all: { id: string; name: string; env: unknown[] }[];
  connected: unknown[];
}

const DEFAULT_CONTEXT_LIMIT = { context: 128000, output: 0 };

export function readGlobalConfig(http: AgentServerHttp, failure: string): Promise<JsonObject> {
  return http.request('GET', '/global/config', { failure }).then(objectOrEmpty);
}

export type ConfigCalls = ReturnType<typeof configCalls>;

export function configCalls(http: AgentServerHttp) {
  const calls = {
    async getDefaultModel(): Promise<string | null> {
      return asText((await readGlobalConfig(http, 'Failed to read config')).model) ?? null;
    },

    async setDefaultModel(model: string): Promise<void> {
      await http.request('PATCH', '/global/config', {
        body: { model },
        slow: true,
        failure: 'Failed to set model',
      });
    },

    async listProviders(): Promise<Provider[]> {
      const answer = await http.request('GET', '/config/providers', {
        failure: 'Failed to list providers',
      });
      return (asList(asObject(answer)?.providers) ?? []).flatMap((raw) => {
        const provider = providerRecord(raw);
        return provider ? [provider] : [];
      });
    },

    async customProviderConfig(): Promise<JsonObject> {
      return readGlobalConfig(http, 'Failed to read config').then(
        (config) => objectOrEmpty(config.provider),
        () => ({}),
      );
    },

    // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
    async listCustomProviderIds(): Promise<string[]> {
      return Object.keys(await calls.customProviderConfig());
    },

    async clearDefaultCustomModelContextLimits(): Promise<void> {
      const failure = 'Failed to reset default model context limits';
      const providers = objectOrEmpty((await readGlobalConfig(http, failure)).provider);
      const changed: JsonObject = {};
      for (const [id, raw] of Object.entries(providers)) {
        const provider = objectOrEmpty(raw);
        const models = objectOrEmpty(provider.models);
        let touched = false;
        const rewritten = Object.fromEntries(
          Object.entries(models).map(([name, model]) => {
            if (!hasDefaultContextLimit(model)) return [name, model];
            touched = true;
            return [name, { ...objectOrEmpty(model), limit: { context: 0, output: 0 } }];
          }),
        );
        if (touched) changed[id] = { ...provider, models: rewritten };
      }
      if (Object.keys(changed).length === 0) return;
      await http.request('PATCH', '/global/config', { body: { provider: changed }, failure });
    },

    // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
    async getProviderRegion(providerId: string): Promise<string | null> {
      const config = await readGlobalConfig(http, 'Failed to read provider region');
      const provider = objectOrEmpty(objectOrEmpty(config.provider)[providerId]);
      return nonEmptyText(objectOrEmpty(provider.options).region) ?? null;
    },

    // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
    async listProviderCatalog(): Promise<ProviderCatalog> {
      const answer = objectOrEmpty(
        await http.request('GET', '/provider', { failure: 'Failed to list the provider catalog' }),
      );
      const all = (asList(answer.all) ?? []).flatMap((raw) => {
        const provider = asObject(raw);
        const id = asText(provider?.id);
        if (!provider || id === undefined) return [];
        return [{ id, name: asText(provider.name) || id, env: asList(provider.env) ?? [] }];
      });
      return { all, connected: asList(answer.connected) ?? [] };
    },

    // One of the client's documented routes that no screen calls yet; kept so the set stays whole.
    listAuthMethods(): Promise<unknown> {
      return http.request('GET', '/provider/auth', { failure: 'Failed to list auth methods' });
    },
  };
  return calls;
}

function hasDefaultContextLimit(model: unknown): boolean {
  const limit = asObject(asObject(model)?.limit);
  if (!limit) return false;
  const keys = Object.keys(limit);
  return (
    keys.length === 2 &&
    limit.context === DEFAULT_CONTEXT_LIMIT.context &&
    limit.output === DEFAULT_CONTEXT_LIMIT.output
  );
}
