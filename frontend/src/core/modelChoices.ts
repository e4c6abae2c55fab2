// The models the settings offer: the palette's order and colours, and which reasoning efforts each
// agent may keep when its model changes.
import type { Provider } from './agentRecords';
import { isObject } from './jsonShape';

export interface ModelEntry {
  key: string;
  providerId: string;
  providerName: string;
  modelId: string;
  modelName: string;
  variants: string[];
  available: boolean;
}

export function modelEntries(providers: Provider[]): ModelEntry[] {
  return providers.flatMap((provider) =>
    provider.models.map((model) => ({
      key: `${provider.id}/${model.id}`,
      providerId: provider.id,
      providerName: provider.name || provider.id,
      modelId: model.id,
      modelName: model.name || model.id,
      variants: model.variants,
      available: model.available !== false,
    })),
  );
}

/** The models a user may pick: those their provider still serves. */
export const availableModelEntries = (providers: Provider[]): ModelEntry[] =>
  modelEntries(providers).filter((entry) => entry.available);

/** The runtime's built-in provider, whose served models are the public list. */
export const PUBLIC_PROVIDER = 'opencode';

/**
 * Marks the built-in provider's models that the public list no longer names. A list that names
 * none of them says nothing about them (it is empty, failed or of another catalogue).
 */
export function withPublicAvailability(providers: Provider[], publicIds: string[]): Provider[] {
  const served = new Set(publicIds);
  return providers.map((provider) => {
    if (provider.id !== PUBLIC_PROVIDER || !provider.models.some((model) => served.has(model.id)))
      return provider;
    return {
      ...provider,
      models: provider.models.map((model) => ({ ...model, available: served.has(model.id) })),
    };
  });
}

export interface ModelAppearance {
  order: string[];
  colors: Record<string, string>;
}

export const MODEL_APPEARANCE_EVENT = 'tamsu-model-appearance-change';
const COLOR = /^#[0-9a-fA-F]{6}$/;

export function readModelAppearance(stored: string | null): ModelAppearance {
  try {
    const parsed: unknown = JSON.parse(stored ?? '');
    if (!isObject(parsed)) return { order: [], colors: {} };
    const { order, colors } = parsed as { order?: unknown; colors?: unknown };
    const keys = Array.isArray(order)
      ? [...new Set(order.filter((key): key is string => typeof key === 'string' && key !== ''))]
      : [];
    const kept = isObject(colors)
      ? Object.fromEntries(
          Object.entries(colors).filter(
            (entry): entry is [string, string] =>
              typeof entry[1] === 'string' && COLOR.test(entry[1]),
          ),
        )
      : {};
    return { order: keys, colors: kept };
  } catch {
    return { order: [], colors: {} };
  }
}

/** Ordered keys first, in their stored order; the rest keep their own order after them. */
export function inStoredOrder<T extends { key: string }>(entries: T[], order: string[]): T[] {
  const rank = new Map(order.map((key, index) => [key, index]));
  const ranked = entries.filter((entry) => rank.has(entry.key));
  ranked.sort((a, b) => rank.get(a.key)! - rank.get(b.key)!);
  return [...ranked, ...entries.filter((entry) => !rank.has(entry.key))];
}

/** The shown order with one key swapped with its neighbour; null at either end. */
export function movedOrder(shown: string[], key: string, by: -1 | 1): string[] | null {
  const from = shown.indexOf(key);
  const to = from + by;
  if (from < 0 || to < 0 || to >= shown.length) return null;
  const next = [...shown];
  [next[from], next[to]] = [next[to]!, next[from]!];
  return next;
}

export const PRESET_COLORS = [
  '#117833',
  '#1fb958',
  '#4dec85',
  '#80f0a8',
  '#137a6a',
  '#1fc1a6',
  '#80f0da',
  '#167a95',
  '#1fc1e0',
  '#80eef8',
  '#e89a1a',
  '#e0341e',
] as const;

const TIER_COLORS: Record<string, string> = {
  xsmall: '#80f0a8',
  small: '#4dec85',
  medium: '#1fb958',
  large: '#1fc1a6',
  xlarge: '#1fc1e0',
};

export function modelTier(name: string): string | null {
  const lower = name.toLowerCase();
  if (lower === 'flash' || lower === 'xsmall') return 'xsmall';
  if (lower === 'small' || lower === 'medium' || lower === 'large') return lower;
  if (lower === 'max' || lower === 'xlarge') return 'xlarge';
  return null;
}

export const tierColor = (name: string) => TIER_COLORS[modelTier(name) ?? ''] ?? '#1fc1e0';

/** The variants an agent's effective model offers; null when that model's list is unknown. */
export function offeredVariants(
  agent: string,
  configured: Record<string, string>,
  defaultModel: string | null,
  entries: ModelEntry[],
): string[] | null {
  const key = configured[agent] || defaultModel;
  const entry = key ? entries.find((candidate) => candidate.key === key) : undefined;
  return entry ? entry.variants : null;
}

/** Agents whose stored effort their effective model does not offer (when its list is known). */
export function variantsToClear(
  variants: Record<string, string>,
  configured: Record<string, string>,
  defaultModel: string | null,
  entries: ModelEntry[],
): string[] {
  return Object.entries(variants)
    .filter(([, variant]) => variant !== '')
    .filter(([agent, variant]) => {
      const offered = offeredVariants(agent, configured, defaultModel, entries);
      return offered !== null && !offered.includes(variant);
    })
    .map(([agent]) => agent);
}

export const variantLabel = (variant: string) =>
  variant === 'xhigh' ? 'X-High' : variant.charAt(0).toUpperCase() + variant.slice(1);

/** Whether an effort survives a model change; a model whose list is unknown offers none. */
export function modelOffers(key: string | null, variant: string, entries: ModelEntry[]): boolean {
  const entry = key ? entries.find((candidate) => candidate.key === key) : undefined;
  return !!entry && entry.variants.includes(variant);
}

export const RECENT_MODELS_MAX = 8;

/** A stored list of model keys: unique, non-empty texts; anything unreadable is empty. */
export function readModelKeys(stored: string | null): string[] {
  try {
    const parsed: unknown = JSON.parse(stored ?? '');
    if (!Array.isArray(parsed)) return [];
    return [
      ...new Set(parsed.filter((key): key is string => typeof key === 'string' && key !== '')),
    ];
  } catch {
    return [];
  }
}

export const withRecent = (recent: string[], key: string) =>
  [key, ...recent.filter((known) => known !== key)].slice(0, RECENT_MODELS_MAX);

export const toggledFavorite = (favorites: string[], key: string) =>
  favorites.includes(key) ? favorites.filter((known) => known !== key) : [...favorites, key];

/** Whether a model matches the palette's search: every name and id, lower-cased. */
export function matchesModelSearch(entry: ModelEntry, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  if (!wanted) return true;
  return [entry.modelName, entry.modelId, entry.providerName, entry.providerId]
    .join(' ')
    .toLowerCase()
    .includes(wanted);
}

/** Every model as "provider/model". */
export const modelTexts = (providers: Provider[]) =>
  providers.flatMap((provider) => provider.models.map((model) => `${provider.id}/${model.id}`));

/** The first model of the same provider as `lost`, else the first model at all. */
export function replacementModel(lost: string, providers: Provider[]): string | undefined {
  const providerId = lost.split('/')[0];
  const same = providers.find((provider) => provider.id === providerId && provider.models.length);
  return same ? `${same.id}/${same.models[0]!.id}` : modelTexts(providers)[0];
}
