// Setting the runtime's default model: the runtime restarts on it, so the client reconnects, and
// the choice is remembered so that a catalogue reload does not undo it at once.
import type { AgentServerClient } from './agentServerClient';
import {
  NO_RECONNECT_AFTER_MODEL,
  NOT_CONNECTED,
  type ConnectionDeps,
  type ConnectionLoop,
} from './connectionTypes';
import type { Switching } from './runtimeSwitching';

export type DefaultModelSwitch = Pick<ConnectionLoop, 'setDefaultModel' | 'lastModelChoice'>;

export function createDefaultModelSwitch(
  deps: ConnectionDeps,
  loop: {
    client: () => AgentServerClient | null;
    connectRetry: () => Promise<boolean>;
    switching: Switching;
  },
): DefaultModelSwitch {
  const { get, set, log } = deps;
  let modelChoice: { model: string; at: number } | null = null;
  const text = (error: unknown) => deps.errorText(error);

  async function setDefaultModel(model: string): Promise<void> {
    const current = loop.client();
    if (!current) throw new Error(NOT_CONNECTED);
    log(`[provider] setDefaultModel → ${model}`);
    modelChoice = { model, at: deps.now() };
    set({ modelSwitching: true });
    try {
      await loop.switching(async () => {
        await current.setDefaultModel(model);
        set({ defaultModel: model });
        if (!(await loop.connectRetry())) throw new Error(get().error ?? NO_RECONNECT_AFTER_MODEL);
      });
      set({ modelSwitchError: null });
      const probe = loop.client() ?? current;
      try {
        const [applied, providers] = await Promise.all([
          probe.getDefaultModel(),
          probe.listProviders(),
        ]);
        log(
          `[provider] applied=${applied ?? 'null'} providers=[${providers.map((p) => p.id).join(',')}]`,
        );
      } catch (error) {
        log(`[provider] post-switch probe failed: ${text(error)}`);
      }
    } catch (error) {
      const failure = text(error);
      log(`[provider] setDefaultModel FAILED (${model}): ${failure}`);
      set({ modelSwitchError: failure });
      throw error;
    } finally {
      set({ modelSwitching: false });
    }
  }

  return { setDefaultModel, lastModelChoice: () => modelChoice };
}
