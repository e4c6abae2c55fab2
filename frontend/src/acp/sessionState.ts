// What the client keeps of each ACP session: its title, folder, options, models and the text of
// the turn being streamed.
export interface ModelInfo {
  modelId: string;
  name?: string;
  description?: string;
}

export interface SessionState {
  title: string;
  cwd: string;
  configOptions: unknown[];
  text: Map<string, string>;
  reasoning: Map<string, string>;
  models: ModelInfo[];
  currentModelId: string | null;
  promptRunning: boolean;
  turn: number;
}

/** An agent that offers models but no options of its own gets a model option made from them. */
export function configOptionsOf(state: SessionState): unknown[] {
  if (state.configOptions.length || !state.models.length) return state.configOptions;
  return [
    {
      id: 'model',
      name: 'Model',
      category: 'model',
      type: 'select',
      currentValue: state.currentModelId,
      options: state.models.map((model) => ({
        value: model.modelId,
        name: model.name,
        description: model.description,
      })),
    },
  ];
}
