import { useMemo } from 'react';
import { runMode } from '../../bridge/runMode';
import { useModelAppearance } from '../../hooks/useModelAppearance';
import { useSessionStore } from '../../stores/session';
import { currentModel, offeredModels } from './modelChoices';

/** The models the picker offers, and the one this conversation uses. */
export function useComposerModels(modelSessionId: string | undefined) {
  const providers = useSessionStore((state) => state.providers);
  const defaultModel = useSessionStore((state) => state.defaultModel);
  const pinnedModel = useSessionStore((state) =>
    modelSessionId ? state.sessionModels[modelSessionId] : undefined,
  );
  const appearance = useModelAppearance();
  const models = useMemo(
    () => offeredModels(providers, runMode.desktopApp, appearance),
    [providers, appearance],
  );
  const model = currentModel(models, pinnedModel, defaultModel);
  return { models, model };
}
