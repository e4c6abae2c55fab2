// Each conversation's model, variant and agent mode, and the reasoning variant new ones start with.
import type { AgentMode } from '../agent/threadHistory';
import type { ConversationDeps } from './conversationTypes';
import { DRAFT_KEY, without } from './sessionFields';

export function createConversationChoices(deps: ConversationDeps) {
  const { get, set } = deps;

  function setSessionModel(key: string, model: string): void {
    const sessionModels = { ...get().sessionModels, [key]: model };
    set({ sessionModels });
    deps.saveChoices(sessionModels, get().sessionVariants);
  }

  function clearSessionModel(key: string): void {
    const sessionModels = without(get().sessionModels, key);
    set({ sessionModels });
    deps.saveChoices(sessionModels, get().sessionVariants);
  }

  function setSessionVariant(key: string, variant: string): void {
    const sessionVariants = { ...get().sessionVariants, [key]: variant };
    set({ sessionVariants });
    deps.saveChoices(get().sessionModels, sessionVariants);
  }

  function setReasoningVariant(variant: string | null): void {
    set({ reasoningVariant: variant });
    deps.saveReasoningVariant(variant);
  }

  function setAgentMode(mode: AgentMode, key?: string): void {
    const target = key ?? get().currentId ?? DRAFT_KEY;
    set({ sessionAgents: { ...get().sessionAgents, [target]: mode } });
  }

  return {
    setSessionModel,
    clearSessionModel,
    setSessionVariant,
    setReasoningVariant,
    setAgentMode,
  };
}
