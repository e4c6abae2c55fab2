// The order and colours the user chose for the models in Settings, read wherever models are listed.
import { useEffect, useState } from 'react';
import { pageStorage, readKey, STORAGE_KEYS } from './storageKeys';

export interface ModelAppearance {
  /** Model keys ("provider/model") in the chosen order. */
  order: string[];
  /** Model key → a colour "#rrggbb". */
  colors: Record<string, string>;
}

/** Dispatched on the window by every write of the appearance. */
export const MODEL_APPEARANCE_EVENT = 'tamsu-model-appearance-change';

const COLOR = /^#[0-9a-fA-F]{6}$/;

/** Only non-empty unique keys and well-formed colours survive; anything unreadable is empty. */
export function parseModelAppearance(stored: string | null): ModelAppearance {
  const empty = { order: [], colors: {} };
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored ?? 'null');
  } catch {
    return empty;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return empty;
  const record = parsed as { order?: unknown; colors?: unknown };
  const order = Array.isArray(record.order)
    ? [
        ...new Set(
          record.order.filter((key): key is string => typeof key === 'string' && key !== ''),
        ),
      ]
    : [];
  const colors: Record<string, string> = {};
  if (typeof record.colors === 'object' && record.colors !== null && !Array.isArray(record.colors))
    for (const [key, value] of Object.entries(record.colors))
      if (typeof value === 'string' && COLOR.test(value)) colors[key] = value;
  return { order, colors };
}

export function readModelAppearance(): ModelAppearance {
  return parseModelAppearance(readKey(pageStorage(), STORAGE_KEYS.modelsAppearance));
}

/** The stored appearance, read again whenever Settings or another window changes it. */
export function useModelAppearance(): ModelAppearance {
  const [appearance, setAppearance] = useState(readModelAppearance);
  useEffect(() => {
    const reload = () => setAppearance(readModelAppearance());
    window.addEventListener(MODEL_APPEARANCE_EVENT, reload);
    window.addEventListener('storage', reload);
    return () => {
      window.removeEventListener(MODEL_APPEARANCE_EVENT, reload);
      window.removeEventListener('storage', reload);
    };
  }, []);
  return appearance;
}
