import { useEffect, useState } from 'react';
import {
  MODEL_APPEARANCE_EVENT,
  readModelAppearance,
  type ModelAppearance,
} from '../core/modelChoices';
import { pageStorage, readKey, STORAGE_KEYS } from '../core/storageKeys';

const storedAppearance = () =>
  readModelAppearance(readKey(pageStorage(), STORAGE_KEYS.modelsAppearance));

/**
 * The order and colours chosen in Settings, read again whenever Settings or another window
 * changes them.
 */
export function useModelAppearance(): ModelAppearance {
  const [appearance, setAppearance] = useState(storedAppearance);
  useEffect(() => {
    const reload = () => setAppearance(storedAppearance());
    window.addEventListener(MODEL_APPEARANCE_EVENT, reload);
    window.addEventListener('storage', reload);
    return () => {
      window.removeEventListener(MODEL_APPEARANCE_EVENT, reload);
      window.removeEventListener('storage', reload);
    };
  }, []);
  return appearance;
}
