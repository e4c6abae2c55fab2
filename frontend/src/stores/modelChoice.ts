// The agent, model and variant each conversation's turns are sent with.
import { isChatFolder } from './draftWorkspaces';
import type { SessionView } from './sessionFields';
import { isObject } from '../core/jsonShape';

export interface ModelChoice {
  agent?: string;
  model?: string;
  variant?: string;
}

function hasAgent(agents: unknown[], name: string): boolean {
  return agents.some((agent) => isObject(agent) && agent.name === name);
}

/**
 * The agent, model and variant a conversation's turn is sent with. No model is sent when the
 * agent has its own configured one and the conversation pinned none.
 */
export function resolveModelChoice(state: SessionView, key: string, folder: string | null) {
  const offered = (model: string) =>
    state.providers.length === 0 ||
    state.providers.some((provider) =>
      provider.models.some((entry) => `${provider.id}/${entry.id}` === model),
    );
  const stored = state.sessionModels[key];
  const pinned = stored !== undefined && offered(stored) ? stored : undefined;
  const mode = state.sessionAgents[key] ?? 'build';
  const agentName = isChatFolder(folder) ? 'chat' : mode === 'plan' ? 'plan' : 'build';
  const known = hasAgent(state.agents, agentName);
  const choice: ModelChoice = {};
  if (isChatFolder(folder)) choice.agent = 'chat';
  else if (mode === 'plan' && hasAgent(state.agents, 'plan')) choice.agent = 'plan';
  if (pinned === undefined && known && state.agentModels[agentName]) return choice;
  const model = pinned ?? state.defaultModel ?? undefined;
  if (!model) return choice;
  choice.model = model;
  const variant =
    key in state.sessionVariants ? state.sessionVariants[key] : (state.reasoningVariant ?? null);
  const [providerId, ...rest] = model.split('/');
  const variants =
    state.providers
      .find((provider) => provider.id === providerId)
      ?.models.find((entry) => entry.id === rest.join('/'))?.variants ?? [];
  if (variant && variants.includes(variant)) choice.variant = variant;
  return choice;
}
