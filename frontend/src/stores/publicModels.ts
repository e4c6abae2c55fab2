// The runtime's public model list, which tells which of its built-in models are still served.
import { zenModels } from '../bridge/commands';

export const PUBLIC_LIST_KEPT_MS = 600000;

/** A known (non-empty) answer is kept for a while; askers at the same time share one request. */
export function createPublicModelList(fetchList: () => Promise<string[]>, now: () => number) {
  let known: { ids: string[]; at: number } | null = null;
  let asking: Promise<string[]> | null = null;
  return (): Promise<string[]> => {
    if (known && now() - known.at < PUBLIC_LIST_KEPT_MS) return Promise.resolve(known.ids);
    asking ??= fetchList()
      .then(
        (ids) => {
          if (ids.length > 0) known = { ids, at: now() };
          return ids;
        },
        () => [],
      )
      .finally(() => {
        asking = null;
      });
    return asking;
  };
}

export const publicModelIds = createPublicModelList(zenModels, () => Date.now());
