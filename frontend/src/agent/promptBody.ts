// What a prompt sends: the user's text and images, the chosen agent, model and variant, and the
// standing instruction on showing files.

export const ARTIFACT_INSTRUCTION = `Tamsu can display workspace files through the present_artifact tool.
- If the user asks to show, display, render, preview, or open an artifact in the chat/conversation, call present_artifact with display="inline".
- If the user asks for a panel or side-by-side view in the current Screen, call present_artifact with display="panel", target="current-screen", and the placement they asked for: placement="bottom" for below/underneath/a bottom panel, otherwise placement="right".
- If the artifact is already shown in a panel and the user asks to move it, call present_artifact again with the new placement; the host moves the open panel.
- If the user asks for a new Screen, call it with target="new-screen". If they ask for a new or dedicated Session, call it with target="new-session"; the host creates the Session.
- If you generate the artifact, create the file first, then call present_artifact in the same turn.
- Reading a file, mentioning its path, or attaching a link does not display it. Never claim an artifact is displayed unless present_artifact completed successfully.`;

export interface PromptFile {
  mime: string;
  filename: string;
  url: string;
}

export interface PromptOptions {
  agent?: string;
  model?: string;
  variant?: string;
  files?: PromptFile[];
}

/** "provider/model" split at its first "/", when that "/" is neither first nor last. */
export function splitModel(model: string): { providerID: string; modelID: string } | undefined {
  const slash = model.indexOf('/');
  if (slash <= 0 || slash === model.length - 1) return undefined;
  return { providerID: model.slice(0, slash), modelID: model.slice(slash + 1) };
}

export function promptBody(text: string, options: PromptOptions = {}): Record<string, unknown> {
  const model = options.model === undefined ? undefined : splitModel(options.model);
  return {
    parts: [
      { type: 'text', text },
      ...(options.files ?? []).map(({ mime, filename, url }) => ({
        type: 'file',
        mime,
        filename,
        url,
      })),
    ],
    ...(options.agent !== undefined ? { agent: options.agent } : {}),
    ...(model ? { model } : {}),
    system: ARTIFACT_INSTRUCTION,
    ...(options.variant !== undefined ? { variant: options.variant } : {}),
  };
}
