import type { Provider } from '../../core/agentRecords';
import { inStoredOrder, matchesModelSearch, type ModelEntry } from '../../core/modelChoices';

export type ModelFilter = 'all' | 'favorites' | 'recent' | `provider:${string}`;

/** A provider's filter falls back to all once that provider is gone. */
export function effectiveFilter(filter: ModelFilter, providers: Provider[]): ModelFilter {
  const providerGone =
    filter.startsWith('provider:') &&
    !providers.some((provider) => `provider:${provider.id}` === filter);
  return providerGone ? 'all' : filter;
}

/** The models the palette lists: on the desktop all in the stored order, in the browser those the filter and search pick. */
export function shownModels(
  entries: ModelEntry[],
  picked: {
    browser: boolean;
    order: string[];
    filter: ModelFilter;
    favorites: string[];
    recent: string[];
    query: string;
  },
): ModelEntry[] {
  if (!picked.browser) return inStoredOrder(entries, picked.order);
  const byKey = new Map(entries.map((entry) => [entry.key, entry]));
  const { filter } = picked;
  const chosen =
    filter === 'favorites'
      ? entries.filter((entry) => picked.favorites.includes(entry.key))
      : filter === 'recent'
        ? picked.recent.flatMap((key) => byKey.get(key) ?? [])
        : filter === 'all'
          ? entries
          : entries.filter((entry) => `provider:${entry.providerId}` === filter);
  return chosen.filter((entry) => matchesModelSearch(entry, picked.query));
}
